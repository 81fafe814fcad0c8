/*
 * Checks reading whole files or their beginnings and replacing a file's content as one step. Reads
 * separate a missing file from one that cannot be opened, and failures carry a kind and a message
 * with the path and reason. A write normally puts the new content into a temporary file beside the
 * target, which then takes its name; where that would change the owner, break a link or is not
 * permitted, the file is overwritten in place. The write tests therefore compare inode, owner,
 * mode and the folder's names before and after.
 */
#include "io/file_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "io/field_error.h"
#include "support/fakes.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include "support/file_size_limit.h"
#include "support/unprivileged.h"
#endif

namespace vzr {
namespace {

namespace fs = std::filesystem;

TEST(ReadFileBytes, ReturnsEveryByte) {
  test::TempDir dir;
  std::string all;
  // Using all byte values shows that the file is read as binary: text mode on Windows would join
  // \r\n and stop at byte 0x1A.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  all += "\r\n\r\n";
  test::writeFile(dir.file("f"), all);
  const auto bytes = readFileBytes(dir.file("f"));
  ASSERT_TRUE(bytes.ok()) << bytes.failure().message;
  EXPECT_EQ(*bytes, all);

  test::writeFile(dir.file("empty"), "");
  // An empty file is a successful read of no bytes, not a failure.
  EXPECT_EQ(*readFileBytes(dir.file("empty")), "");
}

TEST(ReadFileHead, TellsAWholeFileFromTheStartOfALongerOne) {
  test::TempDir dir;
  test::writeFile(dir.file("f"), "0123456789");
  // At a limit of exactly 10 the ten-byte file is whole, so filling the limit alone does not mean
  // that more follows. A limit of 0 gives no bytes and is still not whole, as the file has
  // content.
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

TEST(ReadFileBytes, MissingOrNotAFileCannotBeOpened) {
  test::TempDir dir;
  fs::create_directory(dir.file("folder"));
  test::writeFile(dir.file("f"), "x");
  // For "f/x", where f is a plain file, POSIX has an error of its own, while Windows reports the
  // path as not found. Hence the two expected texts.
  struct Case {
    std::string path;
    std::string why;
  } cases[] = {
      {dir.file("missing"), "нет такого файла или папки"},
      {dir.file("folder"), "это папка"},
      {dir.file("missing/x"), "нет такого файла или папки"},
#ifdef _WIN32
      {dir.file("f/x"), "нет такого файла или папки"},
#else
      {dir.file("f/x"), "часть пути не является папкой"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto bytes = readFileBytes(c.path);
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.failure().kind, static_cast<int>(FieldErrorKind::CannotOpen));
    EXPECT_EQ(bytes.failure().message, "Не удается открыть файл: " + c.path + ": " + c.why);
  }
}

// Nothing of the name is no failure; a folder of the name still is.
TEST(ReadFileIfPresent, NoneForAMissingNameTheBytesOrTheFailureOtherwise) {
  test::TempDir dir;
  fs::create_directory(dir.file("folder"));
  test::writeFile(dir.file("f"), "x\r\n");
  // A missing folder on the way counts as a missing file too, so a caller need not create it
  // before asking.
  for (const std::string& missing : {dir.file("missing"), dir.file("missing/x")}) {
    SCOPED_TRACE(missing);
    const auto none = readFileIfPresent(missing);
    ASSERT_TRUE(none.ok()) << none.failure().message;
    // Success with an empty optional stands for "not there"; only the outer result tells of a
    // failure.
    EXPECT_FALSE(none->has_value());
  }
  const auto bytes = readFileIfPresent(dir.file("f"));
  ASSERT_TRUE(bytes.ok() && bytes->has_value());
  EXPECT_EQ(**bytes, "x\r\n");
  const auto folder = readFileIfPresent(dir.file("folder"));
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.failure().message,
            "Не удается открыть файл: " + dir.file("folder") + ": это папка");
}

TEST(WriteFileAtomically, CreatesAndReplacesLeavingNoTemporary) {
  test::TempDir dir;
  const auto path = dir.file("data.txt");
  ASSERT_TRUE(writeFileAtomically(path, "first\r\n").ok());
  EXPECT_EQ(test::readFile(path), "first\r\n");
  ASSERT_TRUE(writeFileAtomically(path, "2\r\n").ok());
  EXPECT_EQ(test::readFile(path), "2\r\n");
  // Writing nothing must leave an empty file and not remove it.
  ASSERT_TRUE(writeFileAtomically(path, "").ok());
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0U);
  EXPECT_EQ(test::namesIn(dir.path()), std::vector<std::string>{"data.txt"});
}

TEST(WriteFileAtomically, MissingFolderOrFolderInTheWayFails) {
  test::TempDir dir;
  fs::create_directory(dir.file("taken"));
  // The file inside shows that a failed write to the folder's name leaves the folder and its
  // content alone.
  test::writeFile(dir.file("taken/inside"), "keep");
#ifndef _WIN32
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
#endif
  struct Case {
    std::string path;
    std::string why;
  } cases[] = {
      {dir.file("missing/data.txt"), "нет такого файла или папки"},
      {dir.file("taken"), "это папка"},
#ifndef _WIN32
      {dir.file("fifo"), "это не обычный файл"},  // and no hang waiting for a reader
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto st = writeFileAtomically(c.path, "new\r\n");
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.failure().kind, static_cast<int>(FieldErrorKind::WriteFailure));
    EXPECT_EQ(st.failure().message, "Ошибка записи файла: " + c.path + ": " + c.why);
  }
  EXPECT_EQ(test::readFile(dir.file("taken/inside")), "keep");
#ifdef _WIN32
  EXPECT_EQ(test::namesIn(dir.path()), (std::vector<std::string>{"taken"}));
#else
  EXPECT_EQ(test::namesIn(dir.path()), (std::vector<std::string>{"fifo", "taken"}));
#endif
}

// The cases below rest on POSIX facts (size limits, modes, owners, inodes);
// file_io_windows_test.cpp holds those of Windows.
#ifndef _WIN32

TEST(WriteFileAtomically, WriteCutShortKeepsTheOldFile) {
  test::TempDir dir;
  const auto path = dir.file("data.txt");
  test::writeFile(path, "old content\r\n");
  // Declared outside the block so that the result outlives the size limit, which is lifted before
  // the checks run.
  Status st;
  {
    // The new content is longer than 4 bytes, so the write fails partway. The old content must
    // stay and the unfinished temporary must go.
    test::FileSizeLimit limit(4);
    st = writeFileAtomically(path, "a longer new content\r\n");
  }
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.failure().kind, static_cast<int>(FieldErrorKind::WriteFailure));
  EXPECT_EQ(st.failure().message, "Ошибка записи файла: " + path + ": файл слишком большой");
  EXPECT_EQ(test::readFile(path), "old content\r\n");
  EXPECT_EQ(test::namesIn(dir.path()), std::vector<std::string>{"data.txt"});
}

// The default values describe a name that does not exist.
struct FileFacts {
  bool exists = false;
  mode_t mode = 0;
  uid_t uid = 0;
  ino_t inode = 0;
};

FileFacts factsOf(const std::string& path) {
  struct stat st {};
  // lstat looks at the name itself and does not follow a link, so a link would be described as a
  // link and not as its target.
  if (::lstat(path.c_str(), &st) != 0) return {};
  // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
  return {true, st.st_mode & 07777, st.st_uid, st.st_ino};
}

TEST(WriteFileAtomically, LinksAreFollowedAndTheFileTheyNameIsReplaced) {
  test::TempDir dir;
  fs::create_directory(dir.file("sub"));
  const auto real = dir.file("sub/real.ini");
  test::writeFile(real, "old\r\n");
  // 0604 is an unusual mode that a newly made file would not get by default, so finding it
  // afterwards proves that it was carried over.
  ASSERT_EQ(::chmod(real.c_str(), 0604), 0);
  // link -> chain (relative) -> real (absolute); dangling -> sub/new.ini.
  fs::create_symlink(real, dir.file("sub/chain"));
  // A relative target is resolved from the folder that holds the link: sub/chain here is found
  // beside link, whatever the working directory is.
  fs::create_symlink("sub/chain", dir.file("link"));
  fs::create_symlink("sub/new.ini", dir.file("dangling"));
  fs::create_symlink("loop2", dir.file("loop1"));
  fs::create_symlink("loop1", dir.file("loop2"));

  ASSERT_TRUE(writeFileAtomically(dir.file("link"), "new\r\n").ok());
  EXPECT_TRUE(fs::is_symlink(dir.file("link")));
  EXPECT_TRUE(fs::is_symlink(dir.file("sub/chain")));
  EXPECT_EQ(test::readFile(real), "new\r\n");
  EXPECT_EQ(factsOf(real).mode, 0604U);

  // The link's target does not exist yet. It has to be created under sub, and the link must not be
  // replaced by a plain file.
  ASSERT_TRUE(writeFileAtomically(dir.file("dangling"), "made\r\n").ok());
  EXPECT_TRUE(fs::is_symlink(dir.file("dangling")));
  EXPECT_EQ(test::readFile(dir.file("sub/new.ini")), "made\r\n");

  // The two links point at each other, so following them has to end in an error and not go round
  // for ever.
  const auto st = writeFileAtomically(dir.file("loop1"), "x");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.failure().message,
            "Ошибка записи файла: " + dir.file("loop1") + ": слишком много символических ссылок");
  EXPECT_EQ(test::namesIn(dir.path()),
            (std::vector<std::string>{"dangling", "link", "loop1", "loop2", "sub"}));
  EXPECT_EQ(test::namesIn(dir.file("sub")),
            (std::vector<std::string>{"chain", "new.ini", "real.ini"}));
}

TEST(WriteFileAtomically, AFileWithFurtherNamesIsOverwrittenSoEveryNameSeesTheNewContent) {
  test::TempDir dir;
  test::writeFile(dir.file("a"), "old content\r\n");
  fs::create_hard_link(dir.file("a"), dir.file("b"));
  // A rename would give only "a" the new file and leave "b" on the old one, so this case is
  // written in place. The new content is shorter, so the old tail must be cut off as well.
  ASSERT_TRUE(writeFileAtomically(dir.file("a"), "new\r\n").ok());
  EXPECT_EQ(test::readFile(dir.file("b")), "new\r\n");
  EXPECT_EQ(factsOf(dir.file("a")).inode, factsOf(dir.file("b")).inode);
  EXPECT_EQ(test::namesIn(dir.path()), (std::vector<std::string>{"a", "b"}));
}

TEST(WriteFileAtomically, ANameAtTheLengthLimitStillGetsATemporaryBesideIt) {
  test::TempDir dir;
  // 255 bytes is the usual limit for one name on POSIX file systems. A temporary name made by
  // adding a suffix to this one would be refused.
  const auto path = dir.file(std::string(255, 'n'));
  test::writeFile(path, "old\r\n");
  const auto before = factsOf(path);
  ASSERT_TRUE(writeFileAtomically(path, "new\r\n").ok());
  EXPECT_EQ(test::readFile(path), "new\r\n");
  EXPECT_NE(factsOf(path).inode, before.inode);  // replaced, not overwritten
  EXPECT_EQ(test::namesIn(dir.path()).size(), 1U);
}

// Permission cases, run as an ordinary user: root ignores permission bits.
class UnprivilegedWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    // Changing owners and becoming another user both need root, so without it the tests are
    // skipped and not failed.
    if (!test::canDropPrivileges()) GTEST_SKIP() << "needs root to become another user";
    // The other user must be able to pass through the temporary folder to reach the folders below
    // it.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  }
  // A folder owned by `owner`, mode 0755: only its owner may create files in it.
  std::string folder(std::string_view name, uid_t owner) {
    const auto path = dir.file(name);
    fs::create_directory(path);
    EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
    // The mode is set explicitly because the one given at creation depends on the process's umask.
    EXPECT_EQ(::chmod(path.c_str(), 0755), 0);
    return path;
  }
  static void file(const std::string& path, std::string_view bytes, uid_t owner, mode_t mode) {
    test::writeFile(path, bytes);
    // Owner and mode are set after the content is written, so a mode such as 0000 does not hinder
    // the setup.
    EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
  }
  static std::string writeAsNobody(const std::string& path, std::string_view bytes,
                                   rlim_t sizeLimit = 0) {
    return test::asNobody([&]() -> std::string {
      std::optional<test::FileSizeLimit> limit;
      // The limit is set inside the callback, so it covers just this write. A sizeLimit of 0 means
      // none.
      if (sizeLimit != 0) limit.emplace(sizeLimit);
      const Status st = writeFileAtomically(path, bytes);
      return st ? "ok" : st.failure().message;
    });
  }
  test::TempDir dir;
};

TEST_F(UnprivilegedWrite, EachCaseKeepsWhatAPlainOverwriteWouldKeep) {
  constexpr uid_t kRoot = 0;
  constexpr uid_t kUser = test::kNobody;
  const std::string kOld = "old content\r\n";
  const std::string kNew = "new\r\n";
  // The table pairs who owns the folder with who owns the file. A rename needs rights on the
  // folder and an overwrite needs rights on the file, so each row shows which way is open and
  // which one must be taken.
  struct Case {
    const char* name;
    uid_t folderOwner;
    bool fileExists;
    uid_t fileOwner;
    mode_t fileMode;
    rlim_t sizeLimit;
    const char* result;  // "ok" or the reason after the path
    bool replaced;       // a new file took the name (else the old one was written)
  } cases[] = {
      // The user may write the file but not create files beside it: overwritten in place.
      {"locked folder", kRoot, true, kUser, 0640, 0, "ok", false},
      {"own folder", kUser, true, kUser, 0640, 0, "ok", true},
      // A file the user may not write is never replaced, though a rename could.
      {"mode 000", kUser, true, kUser, 0000, 0, "нет прав доступа", false},
      {"read-only", kUser, true, kUser, 0444, 0, "нет прав доступа", false},
      {"root's, not writable", kUser, true, kRoot, 0644, 0, "нет прав доступа", false},
      // Root's file that anyone may write: replacing it would make it the user's.
      {"root's, writable by all", kUser, true, kRoot, 0666, 0, "ok", false},
      {"no file, locked folder", kRoot, false, 0, 0, 0, "нет прав доступа", false},
      // In place, the room is taken first: a size limit fails before anything is overwritten.
      {"in place over the size limit", kRoot, true, kUser, 0640, 16, "файл слишком большой", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a folder of its own, so the owner and the leftovers of one cannot affect the
    // next.
    const auto folderPath = folder("f" + std::to_string(++n), c.folderOwner);
    const auto path = folderPath + "/program.vzr";
    if (c.fileExists) file(path, kOld, c.fileOwner, c.fileMode);
    const auto before = factsOf(path);
    // 45 bytes against a limit of 16. The old content has 13, so without taking the room first,
    // the write would destroy it before reaching the limit.
    const std::string big = kNew + std::string(40, 'x');
    const std::string& bytes = c.sizeLimit != 0 ? big : kNew;

    const std::string result = writeAsNobody(path, bytes, c.sizeLimit);
    const bool ok = std::string_view(c.result) == "ok";
    EXPECT_EQ(result, ok ? std::string("ok") : "Ошибка записи файла: " + path + ": " + c.result);

    const auto after = factsOf(path);
    EXPECT_EQ(after.exists, c.fileExists);
    if (c.fileExists) {
      // A failure must leave the old bytes complete, not merely leave some file under the name.
      EXPECT_EQ(test::readFile(path), ok ? bytes : kOld);
      EXPECT_EQ(after.mode, c.fileMode);
      EXPECT_EQ(after.uid, c.fileOwner);
      // A different inode means that a new file took the name; the same one means that the old
      // file was written or left untouched.
      EXPECT_EQ(after.inode != before.inode, c.replaced);
    }
    // The folder is empty or holds the one file, so a temporary left by either way of writing
    // would raise the count.
    EXPECT_EQ(test::namesIn(folderPath).size(), c.fileExists ? 1U : 0U);  // no temporary left
  }
}

TEST(WriteFileAtomically, ReplacingAnotherUsersFileKeepsItTheirs) {
  if (!test::canDropPrivileges()) GTEST_SKIP() << "needs root to give a file away";
  test::TempDir dir;
  const auto path = dir.file("program.vzr");
  test::writeFile(path, "old\r\n");
  // Root does the write here. A new file made by root would belong to root, so the owner must be
  // handed on to it before or after it takes the name.
  ASSERT_EQ(::chown(path.c_str(), test::kNobody, test::kNogroup), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  const auto before = factsOf(path);
  ASSERT_TRUE(writeFileAtomically(path, "new\r\n").ok());
  const auto after = factsOf(path);
  // The changed inode confirms a replacement, without which the owner and mode would have stayed
  // by themselves and the checks below would prove little.
  EXPECT_NE(after.inode, before.inode);
  EXPECT_EQ(after.uid, test::kNobody);
  EXPECT_EQ(after.mode, 0600U);
  EXPECT_EQ(test::readFile(path), "new\r\n");
}

#endif  // !_WIN32

}  // namespace
}  // namespace vzr
