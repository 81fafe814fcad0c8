/*
 * Runs the file functions against real files in a temporary folder made afresh for each test that
 * needs one. Creating, appending, locking and cutting all work on a FileHandle, and the results
 * are checked from two sides: what the call reports, and what the folder or the platform then
 * shows. Content is read back by path, after a close wherever the test itself wrote through a
 * handle. Blocks kept from Windows cover symbolic links and renaming or removing a file that is
 * open.
 */
#include "io/file_handle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/fakes.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#endif

namespace vzr {
namespace {

namespace fs = std::filesystem;

// Whether the platform still holds `native` open.
bool held(std::intptr_t native) {
#ifdef _WIN32
  DWORD flags = 0;
  return GetHandleInformation(reinterpret_cast<HANDLE>(native), &flags) != 0;
#else
  // F_GETFD only reads the descriptor's flags, so asking changes nothing, and it fails for a
  // closed number. Numbers are reused, so the answer holds only if nothing was opened since the
  // close.
  return ::fcntl(static_cast<int>(native), F_GETFD) != -1;
#endif
}

TEST(CreateNewFile, MakesOnlyANameThatIsFree) {
  test::TempDir dir;
  test::writeFile(dir.file("taken"), "keep");
  fs::create_directory(dir.file("folder"));
  struct Case {
    std::string name;
    bool made;
    bool existed;
    std::string why;  // the reason when not made
  } cases[] = {
      {"new.csv", true, false, ""},
      {"taken", false, true, ""},
      {"folder", false, true, ""},
      {"missing/new.csv", false, false, "нет такого файла или папки"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const NewFile f = createNewFile(dir.file(c.name));
    EXPECT_EQ(f.file.isOpen(), c.made);
    EXPECT_EQ(f.existed, c.existed);
    // A name already taken also gives a non-zero error; `existed` is what tells it from other
    // failures.
    EXPECT_EQ(f.error == 0, c.made);
    if (!c.made && !c.why.empty()) {
      EXPECT_EQ(osErrorReason(f.error), c.why);
    }
  }
  EXPECT_EQ(test::readFile(dir.file("taken")), "keep");
  // The missing parent folder was not created on the way.
  EXPECT_EQ(test::namesIn(dir.path()), (std::vector<std::string>{"folder", "new.csv", "taken"}));
}

TEST(OpenToAppend, AddsToTheEndAndNeverCutsOrFollows) {
  test::TempDir dir;
  test::writeFile(dir.file("whole"), "a\nb\n");
  test::writeFile(dir.file("cut"), "a\nhalf");
  fs::create_directory(dir.file("folder"));
  struct Case {
    std::string name;
    bool opened;
    bool created;
    std::uint64_t size;
    // True for an empty file too, as it has no unfinished line.
    bool endsLine;
    std::string after;  // the file once "x\n" is written
  } cases[] = {
      {"new", true, true, 0, true, "x\n"},          {"whole", true, false, 4, true, "a\nb\nx\n"},
      {"cut", true, false, 6, false, "a\nhalfx\n"}, {"folder", false, false, 0, true, ""},
      {"missing/new", false, false, 0, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = openToAppend(dir.file(c.name));
    ASSERT_EQ(f.ok(), c.opened);
    // The size and line values in the rows that fail are fillers and are not compared.
    if (!c.opened) continue;
    EXPECT_EQ(f->created, c.created);
    EXPECT_EQ(f->size, c.size);
    EXPECT_EQ(f->endsLine, c.endsLine);
    EXPECT_EQ(writeAll(f->file, "x\n").error, 0U);
    ASSERT_EQ(f.value().file.close(), 0U);
    // For "cut", 6 bytes ending in "half" become "a\nhalfx\n": opening adds no line break, so a
    // caller that needs a fresh line must look at `endsLine`.
    EXPECT_EQ(test::readFile(dir.file(c.name)), c.after);
  }
#ifndef _WIN32
  // A link is refused, and what it points at is left as it is.
  fs::create_symlink(dir.file("whole"), dir.file("link"));
  EXPECT_FALSE(openToAppend(dir.file("link")).ok());
  EXPECT_EQ(test::readFile(dir.file("whole")), "a\nb\nx\n");
#endif
}

TEST(StillNamedBy, TrueWhileThePathNamesTheOpenFile) {
  test::TempDir dir;
  const std::string path = dir.file("run.csv");
  const std::string moved = dir.file("moved.csv");
  // Made as the run log's file and as a marker are, and a marker's rename
  // while it is open.
  NewFile made = createNewFile(path);
  ASSERT_TRUE(made.file.isOpen());
  EXPECT_TRUE(stillNamedBy(made.file, path));
  auto appended = openToAppend(dir.file("marker.tmp"));
  ASSERT_TRUE(appended.ok()) << appended.failure().message;
  fs::rename(dir.file("marker.tmp"), dir.file("marker.open"));
  EXPECT_TRUE(stillNamedBy(appended->file, dir.file("marker.open")));
  EXPECT_FALSE(stillNamedBy(appended->file, dir.file("marker.tmp")));
  // This path exists, so the answer must come from comparing files, not from finding the name.
  EXPECT_FALSE(stillNamedBy(appended->file, path));  // another file's name
#ifndef _WIN32
  // Windows refuses these while the run log's file is open.
  fs::rename(path, moved);
  EXPECT_FALSE(stillNamedBy(made.file, path));
  EXPECT_TRUE(stillNamedBy(made.file, moved));
  test::writeFile(path, "another file of the name");
  // The name exists again, but the open file still lives under `moved`, so the two cannot be
  // mistaken for one.
  EXPECT_FALSE(stillNamedBy(made.file, path));
  fs::remove(moved);
  EXPECT_FALSE(stillNamedBy(made.file, moved));
#endif
}

TEST(TryLockFile, OneOpenHoldsItUntilItIsClosed) {
  test::TempDir dir;
  test::writeFile(dir.file("marker"), "m");
  auto first = openToRead(dir.file("marker"));
  // A second open in the same process: a lock owned by the process, as POSIX record locks are,
  // would let both succeed.
  auto second = openToRead(dir.file("marker"));
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_TRUE(tryLockFile(first->file));
  EXPECT_FALSE(tryLockFile(second->file));
  // Refused because it is held, which a caller tells apart from a file
  // system that gives no lock at all.
  EXPECT_EQ(askFileLock(second->file).kind, LockAnswer::Held);
  ASSERT_EQ(first.value().file.close(), 0U);
  EXPECT_TRUE(tryLockFile(second->file));
}

TEST(TryLockFile, ALockThatCannotBeAskedForIsNotTakenForAHeldOne) {
  const FileHandle none;
  const LockAnswer answer = askFileLock(none);
  EXPECT_EQ(answer.kind, LockAnswer::Unavailable);
  EXPECT_NE(answer.error, 0U);
  // The plain yes-or-no call gives false here as for a held lock; only askFileLock separates them.
  EXPECT_FALSE(tryLockFile(none));
}

TEST(FileHandle, WritesGoOnFromACut) {
  test::TempDir dir;
  const std::string path = dir.file("log.csv");
  NewFile f = createNewFile(path);
  ASSERT_TRUE(f.file.isOpen());
  const Written first = writeAll(f.file, "0123456789");
  EXPECT_EQ(first.bytes, 10U);
  EXPECT_EQ(first.error, 0U);
  ASSERT_EQ(cutAt(f.file, 4), 0U);
  // After the cut to 4 bytes the write must land at offset 4. From the old position, 10, it would
  // leave a gap after "0123".
  ASSERT_EQ(writeAll(f.file, "ab").error, 0U);
  ASSERT_EQ(flushFileData(f.file), 0U);
  ASSERT_EQ(f.file.close(), 0U);
  EXPECT_EQ(test::readFile(path), "0123ab");

  auto opened = openToRead(path);
  ASSERT_TRUE(opened.ok()) << opened.failure().message;
  EXPECT_EQ(opened->size, 6U);
  // A limit of 5 on a 6-byte file gives the first 5 bytes and `whole` false.
  const HeadRead head = readHead(opened->file, 5, opened->size);
  EXPECT_EQ(head.error, 0U);
  EXPECT_EQ(head.head.bytes, "0123a");
  EXPECT_FALSE(head.head.whole);
}

TEST(FileHandle, EachFileIsClosedOnceByItsLastOwner) {
  test::TempDir dir;
  FileHandle a = createNewFile(dir.file("a")).file;
  FileHandle other = createNewFile(dir.file("b")).file;
  ASSERT_TRUE(a.isOpen());
  ASSERT_TRUE(other.isOpen());
  // The numbers are kept now because a handle that was moved from or closed no longer gives them.
  const std::intptr_t fileA = a.native();
  const std::intptr_t fileB = other.native();

  FileHandle b = std::move(a);
  EXPECT_FALSE(a.isOpen());  // NOLINT(bugprone-use-after-move): what a move leaves
  // Closing an emptied handle succeeds and must not touch the file that `b` now owns.
  EXPECT_EQ(a.close(), 0U);
  EXPECT_TRUE(held(fileA));

  other = std::move(b);  // the file it held goes
  EXPECT_FALSE(held(fileB));
  EXPECT_TRUE(held(fileA));
  EXPECT_EQ(other.native(), fileA);
  EXPECT_EQ(other.close(), 0U);
  EXPECT_FALSE(held(fileA));
  EXPECT_FALSE(other.isOpen());
  // A second close is harmless and reports no error.
  EXPECT_EQ(other.close(), 0U);
}

}  // namespace
}  // namespace vzr
