// The Windows side of the file layer, run under Wine in CI: what the POSIX
// cases of file_io_test.cpp check through modes, owners and inodes, checked
// here through attributes, hard links and device names.
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/settings_file.h"
#include "io/file_io.h"
#include "support/fakes.h"

namespace vzr {
namespace {

namespace fs = std::filesystem;

// On Windows a path built from a narrow string is decoded with the process's code page. Going
// through u8string fixes the encoding as UTF-8, so Cyrillic names reach the wide API calls intact.
fs::path wide(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// Directory iteration has no defined order, so the names are sorted by byte value to allow
// comparison with a fixed list. Comparing the whole listing also catches a temporary file left
// beside the target.
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(wide(dir))) {
    const std::u8string n = e.path().filename().u8string();
    names.emplace_back(n.begin(), n.end());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// For a path that cannot be queried the result is INVALID_FILE_ATTRIBUTES, which has every bit
// set. A flag test alone therefore does not prove that the file exists; the tests also check its
// content and the folder listing.
DWORD attributesOf(const std::string& path) {
  return GetFileAttributesW(wide(path).c_str());
}

// The volume's number for the file, the same for every name of one file.
unsigned long long fileIndexOf(const std::string& path) {
  // Access 0 asks for metadata only, and all three share modes are granted, so this open does not
  // get in the way of other handles to the file.
  HANDLE h =
      CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined. 0
  // stands for a file that could not be queried.
  return ok ? (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow : 0;
}

TEST(WindowsWrite, AReadOnlyFileIsRefusedAndLeftAsItIs) {
  test::TempDir dir;
  const std::string path = dir.file("program.vzr");
  test::writeFile(path, "old\r\n");
  ASSERT_TRUE(SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
  const Status st = writeFileAtomically(path, "new\r\n");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.failure().message, "Ошибка записи файла: " + path + ": нет прав доступа");
  EXPECT_EQ(test::readFile(path), "old\r\n");
  EXPECT_NE(attributesOf(path) & FILE_ATTRIBUTE_READONLY, 0U);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"program.vzr"});
  // Windows refuses to delete a read-only file, so the attribute is cleared before the temporary
  // folder goes out of scope.
  SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsWrite, AReplacedFileKeepsItsAttributesAndLeavesNoTemporary) {
  test::TempDir dir;
  const std::string path = dir.file("RIX.ini");
  test::writeFile(path, "1.75\r\n");
  // A newly created file is not hidden by default, so finding the flag after the write shows that
  // it was carried over to the new content.
  ASSERT_TRUE(SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(writeFileAtomically(path, "2.5\r\n").ok());
  EXPECT_EQ(test::readFile(path), "2.5\r\n");
  EXPECT_NE(attributesOf(path) & FILE_ATTRIBUTE_HIDDEN, 0U);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"RIX.ini"});

  // A new file is made by the move of a complete temporary.
  ASSERT_TRUE(writeFileAtomically(dir.file("new.vzr"), "made\r\n").ok());
  EXPECT_EQ(test::readFile(dir.file("new.vzr")), "made\r\n");
  // In byte order the capital R comes before the small n, hence this sequence.
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"RIX.ini", "new.vzr"}));
}

TEST(WindowsWrite, AFileWithFurtherNamesIsOverwrittenSoEveryNameSeesTheNewContent) {
  test::TempDir dir;
  test::writeFile(dir.file("a"), "old content\r\n");
  ASSERT_TRUE(CreateHardLinkW(wide(dir.file("b")).c_str(), wide(dir.file("a")).c_str(), nullptr));
  // Moving a new file over "a" would leave "b" with the old content. The new text is also shorter,
  // 5 bytes against 13, so an overwrite that did not cut the file would leave an old tail.
  ASSERT_TRUE(writeFileAtomically(dir.file("a"), "new\r\n").ok());
  EXPECT_EQ(test::readFile(dir.file("b")), "new\r\n");
  EXPECT_EQ(fileIndexOf(dir.file("a")), fileIndexOf(dir.file("b")));
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"a", "b"}));
}

TEST(WindowsWrite, AFileAnotherProgramHoldsOpenIsWrittenInPlace) {
  test::TempDir dir;
  const std::string path = dir.file("program.vzr");
  test::writeFile(path, "old content\r\n");
  // Another program reads and writes it, but does not allow it to be replaced.
  HANDLE other = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  // The other handle was opened without FILE_SHARE_DELETE, so Windows lets nobody rename or delete
  // the file while it is open. Writing into the existing file is the way left.
  const Status st = writeFileAtomically(path, "new\r\n");
  // Closed before the assertion, which returns from the test on failure and would otherwise leave
  // the handle open.
  CloseHandle(other);
  ASSERT_TRUE(st.ok()) << st.failure().message;
  EXPECT_EQ(test::readFile(path), "new\r\n");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"program.vzr"});
}

// NUL can be opened like a file, so a successful open does not yet make a data file. Each refusal
// must name its own reason.
TEST(WindowsFiles, DevicesAndFoldersAreNotDataFiles) {
  test::TempDir dir;
  fs::create_directory(wide(dir.file("folder")));
  struct Case {
    std::string path;
    std::string why;
  } cases[] = {
      {"NUL", "это не обычный файл"},
      {dir.file("folder"), "это папка"},
      {dir.file("missing"), "нет такого файла или папки"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto bytes = readFileBytes(c.path);
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.failure().message, "Не удается открыть файл: " + c.path + ": " + c.why);
  }
  // Writing to a folder gives the same reason as reading one, after the prefix of the write error.
  const Status st = writeFileAtomically(dir.file("folder"), "x");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.failure().message, "Ошибка записи файла: " + dir.file("folder") + ": это папка");
}

TEST(WindowsFiles, FolderNamesInCyrillicAreUtf8Throughout) {
  // An operator's profile folder is often named in Russian; the paths the
  // toolkit gives are UTF-8, and so are the program's own.
  test::TempDir dir;
  const std::string folder = joinPath(dir.path(), "Оператор Иванов");
  ASSERT_TRUE(fs::create_directory(wide(folder)));
  ASSERT_TRUE(writeSettings(folder, 2.25F).ok());
  EXPECT_TRUE(fs::exists(wide(folder) / L"RIX.ini"));
  EXPECT_EQ(readSettings(folder), 2.25F);
  // A single entry shows that nothing was created beside the folder under a wrongly decoded name.
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Оператор Иванов"});
  EXPECT_EQ(joinPath("C:\\data", "RIX.ini"), "C:\\data\\RIX.ini");
}

}  // namespace
}  // namespace vzr

#endif  // _WIN32
