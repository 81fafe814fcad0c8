/*
 * Exercises reading and atomic replacing of files on a real temporary folder. The read tests cover
 * whole files, heads cut at a limit and paths that cannot be read; the write tests check the
 * file's content and then list the folder, since a failed or finished write must leave neither a
 * damaged target nor a stray temporary. Failures are compared by kind and by the full message,
 * which ends with the system's own text for the errno value.
 */
#include "files/file_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_size_limit.h"
#include "files/field_error.h"
#include "support/fakes.h"

namespace vzr {
namespace {

namespace fs = std::filesystem;

// Sorted because directory iteration has no defined order. Dot files are listed too, so a hidden
// temporary would show up.
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReadFileBytes, ReturnsEveryByte) {
  test::TempDir dir;
  std::string all;
  // Every byte value, zero included, followed by line ends: reading through a C string or with
  // line end translation would change the result.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  all += "\r\n\r\n";
  test::writeFile(dir.file("f"), all);
  const auto bytes = readFileBytes(dir.file("f"));
  ASSERT_TRUE(bytes.ok()) << bytes.failure().message;
  EXPECT_EQ(*bytes, all);

  test::writeFile(dir.file("empty"), "");
  EXPECT_EQ(*readFileBytes(dir.file("empty")), "");
}

// A cut file is still a success, and only the flag tells the difference. At limit 10 the ten bytes
// are the whole file, at 9 they are not, and limit 0 gives no bytes and "not whole".
TEST(ReadFileHead, TellsAWholeFileFromTheStartOfALongerOne) {
  test::TempDir dir;
  test::writeFile(dir.file("f"), "0123456789");
  struct Case {
    std::size_t limit;
    const char* bytes;
    bool whole;
  } cases[] = {{4, "0123", false},
               {9, "012345678", false},
               {10, "0123456789", true},
               {11, "0123456789", true},
               {0, "", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    const auto head = readFileHead(dir.file("f"), c.limit);
    ASSERT_TRUE(head.ok()) << head.failure().message;
    EXPECT_EQ(head->bytes, c.bytes);
    EXPECT_EQ(head->whole, c.whole);
  }
}

// On Linux a folder can be opened for reading and only the read fails with EISDIR, yet the
// expected kind is the same as for a missing file.
TEST(ReadFileBytes, MissingOrNotAFileCannotBeOpened) {
  test::TempDir dir;
  fs::create_directory(dir.file("folder"));
  struct Case {
    std::string path;
    int err;
  } cases[] = {
      {dir.file("missing"), ENOENT},
      {dir.file("folder"), EISDIR},
      {dir.file("missing/x"), ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto bytes = readFileBytes(c.path);
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.failure().kind, static_cast<int>(FieldErrorKind::CannotOpen));
    EXPECT_EQ(bytes.failure().message,
              "Не удается открыть файл: " + c.path + ": " + std::strerror(c.err));
  }
}

TEST(WriteFileAtomically, CreatesAndReplacesLeavingNoTemporary) {
  test::TempDir dir;
  const auto path = dir.file("data.txt");
  ASSERT_TRUE(writeFileAtomically(path, "first\r\n").ok());
  EXPECT_EQ(test::readFile(path), "first\r\n");
  // Shorter than the first content, so a tail left over from the old file would be noticed.
  ASSERT_TRUE(writeFileAtomically(path, "2\r\n").ok());
  EXPECT_EQ(test::readFile(path), "2\r\n");
  ASSERT_TRUE(writeFileAtomically(path, "").ok());
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0U);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"data.txt"});
}

// One write fails for want of a parent folder, the other because a file cannot replace a folder.
// In the second case the folder keeps its content and no temporary stays beside it.
TEST(WriteFileAtomically, MissingFolderOrFolderInTheWayFails) {
  test::TempDir dir;
  fs::create_directory(dir.file("taken"));
  test::writeFile(dir.file("taken/inside"), "keep");
  struct Case {
    std::string path;
    int err;
  } cases[] = {
      {dir.file("missing/data.txt"), ENOENT},
      {dir.file("taken"), EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto st = writeFileAtomically(c.path, "new\r\n");
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.failure().kind, static_cast<int>(FieldErrorKind::WriteFailure));
    EXPECT_EQ(st.failure().message, "Ошибка записи файла: " + c.path + ": " + std::strerror(c.err));
  }
  EXPECT_EQ(test::readFile(dir.file("taken/inside")), "keep");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"taken"});
}

TEST(WriteFileAtomically, WriteCutShortKeepsTheOldFile) {
  test::TempDir dir;
  const auto path = dir.file("data.txt");
  test::writeFile(path, "old content\r\n");
  // Declared outside the block so the result outlives the limit, which covers the write alone and
  // not the checks after it.
  Status st;
  {
    test::FileSizeLimit limit(4);
    // The new content is 22 bytes long, so the write hits the limit and fails with EFBIG before
    // the target is replaced.
    st = writeFileAtomically(path, "a longer new content\r\n");
  }
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.failure().kind, static_cast<int>(FieldErrorKind::WriteFailure));
  EXPECT_EQ(st.failure().message, "Ошибка записи файла: " + path + ": " + std::strerror(EFBIG));
  EXPECT_EQ(test::readFile(path), "old content\r\n");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"data.txt"});
}

}  // namespace
}  // namespace vzr
