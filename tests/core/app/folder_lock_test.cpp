#include "app/folder_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "support/fakes.h"

#ifndef _WIN32
#include <unistd.h>

#include "support/unprivileged.h"
#endif

namespace vzr {
namespace {

namespace fs = std::filesystem;

TEST(FolderLock, OneProgramHoldsTheFolderUntilItLetsGo) {
  test::TempDir dir;
  test::TempDir other;
  FolderLock first = lockDataFolder(dir.path());
  ASSERT_EQ(first.state, FolderLockState::Held) << first.problem;
  EXPECT_TRUE(first.file.isOpen());
  EXPECT_TRUE(fs::is_regular_file(dir.file(kFolderLockFileName)));

  // The lock is on the open file, so a second open in this process stands
  // for a second program.
  const FolderLock second = lockDataFolder(dir.path());
  EXPECT_EQ(second.state, FolderLockState::InUse);
  EXPECT_FALSE(second.file.isOpen());
  EXPECT_TRUE(second.problem.empty());

  // Another folder is another monitor's.
  EXPECT_EQ(lockDataFolder(other.path()).state, FolderLockState::Held);

  // The file stays on disk when the holder goes; it does not count as in use.
  ASSERT_EQ(first.file.close(), 0U);
  ASSERT_TRUE(fs::exists(dir.file(kFolderLockFileName)));
  EXPECT_EQ(lockDataFolder(dir.path()).state, FolderLockState::Held);
}

TEST(FolderLock, ALockFileLeftOnDiskIsTakenAsItStands) {
  test::TempDir dir;
  // Whatever a lock file holds (a crash, an older copy), it is neither read nor changed.
  test::writeFile(dir.file(kFolderLockFileName), "12345\n");
  const FolderLock lock = lockDataFolder(dir.path());
  EXPECT_EQ(lock.state, FolderLockState::Held) << lock.problem;
  EXPECT_EQ(test::readFile(dir.file(kFolderLockFileName)), "12345\n");
}

TEST(FolderLock, AFolderWithoutRoomForTheLockFileIsUsedUnguarded) {
  test::TempDir dir;
  // No folder to make the file in, and a lock file's name taken by a folder:
  // the program still starts, and the console is told why it has no guard.
  fs::create_directory(dir.file(kFolderLockFileName));
  for (const std::string& folder : {dir.file("missing"), dir.path()}) {
    SCOPED_TRACE(folder);
    const FolderLock lock = lockDataFolder(folder);
    EXPECT_EQ(lock.state, FolderLockState::Unguarded);
    EXPECT_FALSE(lock.file.isOpen());
    EXPECT_NE(lock.problem.find(folder), std::string::npos) << lock.problem;
    EXPECT_NE(lock.problem.find(std::string(kFolderLockFileName)), std::string::npos)
        << lock.problem;
  }
}

#ifndef _WIN32
TEST(FolderLock, AReadOnlyFolderIsGuardedWhenItsLockFileIsThere) {
  if (!test::canDropPrivileges()) GTEST_SKIP() << "needs root to become another user";
  // A folder this user may only read (the seed folder, a share): without a
  // lock file there is nothing to lock and the program runs unguarded; with
  // one, a read-only open locks it as well as a writable one.
  test::TempDir bare;
  test::TempDir seeded;
  test::writeFile(seeded.file(kFolderLockFileName), "");
  for (const std::string& d : {bare.path(), seeded.path()})
    fs::permissions(d, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  const auto stateOf = [](const FolderLock& l) {
    return l.state == FolderLockState::Held    ? std::string("held")
           : l.state == FolderLockState::InUse ? std::string("in use")
                                               : std::string("unguarded");
  };
  const std::string seen = test::asNobody([&] {
    const FolderLock inBare = lockDataFolder(bare.path());
    const FolderLock first = lockDataFolder(seeded.path());
    const FolderLock second = lockDataFolder(seeded.path());
    return stateOf(inBare) + "|" + stateOf(first) + "|" + stateOf(second);
  });
  EXPECT_EQ(seen, "unguarded|held|in use");
  EXPECT_FALSE(fs::exists(bare.file(kFolderLockFileName)));
}
#endif

TEST(FolderLock, TheRefusalNamesTheFolderAndTheWayToTwoMonitors) {
  const std::string text = folderInUseText("/plant/vzr A");
  EXPECT_EQ(text.rfind("Папка данных «/plant/vzr A» уже занята: ", 0), 0U) << text;
  EXPECT_NE(text.find("другая запущенная копия программы"), std::string::npos) << text;
  EXPECT_NE(text.find("две папки данных"), std::string::npos) << text;
  EXPECT_NE(text.find("--data-dir"), std::string::npos) << text;
}

// The box gets the text through a variable, which the guide's own check of
// every message call cannot follow: both parts are looked up here.
TEST(FolderLock, TheOperatorsGuideQuotesTheRefusal) {
  const auto squeezed = [](std::string_view s) {
    std::string out;
    for (const char c : s) {
      const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
      if (blank && (out.empty() || out.back() == ' ')) continue;
      out += blank ? ' ' : c;
    }
    return out;
  };
  const std::string guide = squeezed(test::readFile(VZR_OPERATOR_GUIDE));
  for (const std::string_view part : {kFolderInUseText, kFolderInUseEnd}) {
    EXPECT_NE(guide.find(squeezed(part)), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace vzr
