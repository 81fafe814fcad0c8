/*
 * Checks where the program keeps its data files and how a per-user folder is filled at start. The
 * choice has two steps: planDataFolder decides from plain facts without needing the folders to
 * exist, then prepareDataFolder carries the plan out on disk and returns the folder really in use,
 * the names it copied and a problem text. The seeding tests run the second step on real temporary
 * folders and then read K through readSettings, since a wrong folder would show up as a wrong K.
 */
#include "app/data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/settings_file.h"
#include "support/fakes.h"

#ifndef _WIN32
#include <unistd.h>

#include "support/unprivileged.h"
#endif

namespace vzr {
namespace {

namespace fs = std::filesystem;

TEST(DataFolderPlan, ChoosesByWhatThePlatformTells) {
  // The facts stand by position: the --data-dir value, the program's folder, whether it is
  // writable, whether it already holds data, the shipped share folder and the per-user folder.
  // Writable alone does not make a folder portable: root may write /usr/bin, but a share folder
  // exists and no data lies there, so the plan is per-user. /opt/vzr/bin has a share folder too,
  // yet stays portable because its data is already in use.
  struct Case {
    const char* what;
    DataFolderFacts facts;
    DataFolderKind kind;
    const char* dir;
    const char* seedFrom;
  } cases[] = {
      {"--data-dir wins over everything",
       {"/d", "/usr/bin", false, false, "/usr/share/vzr", "/home/op/.local/share/vzr"},
       DataFolderKind::Given,
       "/d",
       ""},
      {"a writable portable folder without data yet",
       {"", "/plant/vzr", true, false, "", "/home/op/.local/share/vzr"},
       DataFolderKind::Portable,
       "/plant/vzr",
       ""},
      {"a writable portable folder with its files",
       {"", "/plant/vzr", true, true, "", "/home/op/.local/share/vzr"},
       DataFolderKind::Portable,
       "/plant/vzr",
       ""},
      {"installed, run by an operator",
       {"", "/usr/bin", false, false, "/usr/share/vzr", "/home/op/.local/share/vzr"},
       DataFolderKind::PerUser,
       "/home/op/.local/share/vzr",
       "/usr/share/vzr"},
      {"installed, run by root, who may write /usr/bin",
       {"", "/usr/bin", true, false, "/usr/share/vzr", "/root/.local/share/vzr"},
       DataFolderKind::PerUser,
       "/root/.local/share/vzr",
       "/usr/share/vzr"},
      {"a writable folder in use beside a share folder stays portable",
       {"", "/opt/vzr/bin", true, true, "/opt/vzr/share/vzr", "/home/op/.local/share/vzr"},
       DataFolderKind::Portable,
       "/opt/vzr/bin",
       ""},
      {"a read-only portable folder seeds the per-user folder with its own files",
       {"", "/mnt/share/vzr", false, true, "", "/home/op/.local/share/vzr"},
       DataFolderKind::PerUser,
       "/home/op/.local/share/vzr",
       "/mnt/share/vzr"},
      {"no per-user folder: the shipped files are read as they are",
       {"", "/usr/bin", false, false, "/usr/share/vzr", ""},
       DataFolderKind::ReadOnly,
       "/usr/share/vzr",
       ""},
      {"no per-user folder, read-only portable folder",
       {"", "/mnt/share/vzr", false, true, "", ""},
       DataFolderKind::ReadOnly,
       "/mnt/share/vzr",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DataFolderPlan plan = planDataFolder(c.facts);
    EXPECT_EQ(plan.kind, c.kind);
    EXPECT_EQ(plan.dir, c.dir);
    EXPECT_EQ(plan.seedFrom, c.seedFrom);
  }
}

// A shipped-defaults folder and a per-user folder below one temporary folder.
class DataFolderSeed : public ::testing::Test {
 protected:
  // The per-user folder is deliberately not made here, so a test that needs it beforehand creates
  // it. No RIX.ini is shipped by default either; tests about K add one.
  void SetUp() override {
    fs::create_directory(shipped);
    test::writeFile(shipped + "/lib_material_vzr50.lmt", "_SiO2\r\n2.2\r\n");
    test::writeFile(shipped + "/lower.gif", "GIF89a-lower");
    test::writeFile(shipped + "/wider.gif", "GIF89a-wider");
  }
  // Calling this twice in a test stands for two program starts on the same folders.
  PreparedDataFolder prepare() {
    return prepareDataFolder({DataFolderKind::PerUser, user, shipped});
  }

  // Must stay the first member: the two paths below are initialised from it, and members are
  // initialised in the order of declaration.
  test::TempDir root;
  std::string shipped = root.file("share");
  std::string user = root.file("home/op/.local/share/vzr");
};

TEST_F(DataFolderSeed, FirstStartMakesTheFolderAndCopiesTheDefaults) {
  const PreparedDataFolder out = prepare();
  EXPECT_EQ(out.dir, user);
  EXPECT_EQ(out.problem, "");
  // The whole list is compared, so the order of the names counts as well as their number.
  EXPECT_EQ(out.seeded,
            (std::vector<std::string>{"lib_material_vzr50.lmt", "lower.gif", "wider.gif"}));
  EXPECT_EQ(test::readFile(user + "/lib_material_vzr50.lmt"), "_SiO2\r\n2.2\r\n");
  EXPECT_EQ(test::readFile(user + "/wider.gif"), "GIF89a-wider");
  // Nothing shipped for K: the settings read makes the default file as always.
  EXPECT_FALSE(fs::exists(user + "/RIX.ini"));
  // This read creates RIX.ini with the default K of 1.75, which is why the check that the file is
  // absent has to come before it.
  EXPECT_EQ(readSettings(out.dir), 1.75F);
  EXPECT_EQ(test::readFile(user + "/RIX.ini"), "1.75\r\n");
}

TEST_F(DataFolderSeed, FilesAlreadyThereAreTheOperatorsAndStay) {
  fs::create_directories(user);
  test::writeFile(user + "/RIX.ini", "2.3\r\n");
  test::writeFile(user + "/lib_material_vzr50.lmt", "_TiO2\r\n4.2\r\n");
  // An empty file and a dangling link are the operator's too.
  test::writeFile(user + "/lower.gif", "");
#ifndef _WIN32
  // The link's target does not exist, so fs::exists would report the name as free. Copying on that
  // answer would write through the operator's link or replace it.
  fs::create_symlink(root.file("elsewhere.gif"), user + "/wider.gif");
#else
  test::writeFile(user + "/wider.gif", "mine");
#endif
  // The shipped K differs from the operator's 2.3, so an overwritten settings file would show up
  // as 1.75 in the last check.
  test::writeFile(shipped + "/RIX.ini", "1.75\r\n");

  const PreparedDataFolder out = prepare();
  EXPECT_EQ(out.dir, user);
  EXPECT_TRUE(out.seeded.empty());
  EXPECT_EQ(test::readFile(user + "/RIX.ini"), "2.3\r\n");
  EXPECT_EQ(test::readFile(user + "/lib_material_vzr50.lmt"), "_TiO2\r\n4.2\r\n");
  EXPECT_EQ(test::readFile(user + "/lower.gif"), "");
#ifndef _WIN32
  EXPECT_TRUE(fs::is_symlink(user + "/wider.gif"));
#endif
  EXPECT_EQ(readSettings(out.dir), 2.3F);
}

TEST_F(DataFolderSeed, ALostFileIsCopiedAgainOnTheNextStart) {
  (void)prepare();
  // The other two files are still in place from the first start, so the second one must name just
  // this file as copied.
  fs::remove(user + "/lib_material_vzr50.lmt");
  const PreparedDataFolder out = prepare();
  EXPECT_EQ(out.seeded, (std::vector<std::string>{"lib_material_vzr50.lmt"}));
  EXPECT_EQ(test::readFile(user + "/lib_material_vzr50.lmt"), "_SiO2\r\n2.2\r\n");
}

TEST_F(DataFolderSeed, TheCalibratedKOfAReadOnlyPortableFolderComesAlong) {
  test::writeFile(shipped + "/RIX.ini", "2.05\r\n");
  // RIX.ini comes first in the list of copied files, ahead of the library and the pictures. The K
  // of 2.05 differs from the default 1.75, so a file made anew would not pass.
  const PreparedDataFolder out = prepare();
  EXPECT_EQ(out.seeded.front(), "RIX.ini");
  EXPECT_EQ(readSettings(out.dir), 2.05F);
}

TEST_F(DataFolderSeed, AFolderThatCannotBeMadeLeavesTheSeedFolderInUse) {
  // A file where a folder of the path must go: no user, root or not, can make it.
  test::writeFile(root.file("home"), "in the way");
  test::writeFile(shipped + "/RIX.ini", "2.05\r\n");
  const PreparedDataFolder out = prepare();
  // The fallback is the shipped folder itself, with nothing copied. The problem text has to name
  // the folder that could not be made, so that the operator can find the obstacle.
  EXPECT_EQ(out.dir, shipped);
  EXPECT_NE(out.problem.find(user), std::string::npos) << out.problem;
  EXPECT_TRUE(out.seeded.empty());
  // K is read from where it is kept, not started again from the default.
  EXPECT_EQ(readSettings(out.dir), 2.05F);
}

#ifndef _WIN32
TEST_F(DataFolderSeed, ASettingsFileThatCannotBeCopiedLeavesTheSeedFolderInUse) {
  // Root passes ordinary permission checks, so the refusal can be provoked just by running the
  // step as another user, and changing to one takes root.
  if (!test::canDropPrivileges()) GTEST_SKIP() << "needs root to become another user";
  // The per-user folder exists but its user may not write it: the calibrated
  // K of the seed folder cannot come along, so it is read where it is.
  test::writeFile(shipped + "/RIX.ini", "2.05\r\n");
  fs::create_directories(user);
  // The other user has to pass through the temporary root to reach the shipped folder and read K
  // there, so others get read and execute but not write.
  fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  // The block hands back one string, so the folder, K, the number of copied files and whether a
  // problem was told are joined with "|" and compared outside.
  const std::string seen = test::asNobody([&] {
    const PreparedDataFolder out = prepare();
    return out.dir + "|" + std::to_string(readSettings(out.dir)) + "|" +
           std::to_string(out.seeded.size()) + "|" + (out.problem.empty() ? "" : "told");
  });
  EXPECT_EQ(seen, shipped + "|" + std::to_string(2.05F) + "|0|told");
  EXPECT_FALSE(fs::exists(user + "/RIX.ini"));
}

TEST_F(DataFolderSeed, ALibraryThatCannotBeCopiedIsLeftToTheLibrarysOwnMessage) {
  if (!test::canDropPrivileges()) GTEST_SKIP() << "needs root to become another user";
  // The shipped library may not be read by this user: it is left out, the
  // rest is seeded and the per-user folder stays in use.
  fs::create_directories(user);
  fs::permissions(root.path(),
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  test::writeFile(shipped + "/RIX.ini", "2.05\r\n");
  // The library belongs to the user running the test, so owner-only reading shuts out the user the
  // block runs as.
  fs::permissions(shipped + "/lib_material_vzr50.lmt", fs::perms::owner_read);
  // Unlike in the test before, the per-user folder is handed to the other user, so writing works
  // and the unreadable library is the sole obstacle.
  ASSERT_EQ(::chown(user.c_str(), test::kNobody, test::kNogroup), 0);
  const std::string seen = test::asNobody([&] {
    const PreparedDataFolder out = prepare();
    std::string names;
    for (const auto& n : out.seeded) names += n + " ";
    return out.dir + "|" + names + "|" + out.problem;
  });
  // Nothing follows the last "|" because a library that cannot be copied is no problem of the
  // folder. A settings file that cannot be copied moves the program back to the seed folder
  // instead.
  EXPECT_EQ(seen, user + "|RIX.ini lower.gif wider.gif |");
  EXPECT_FALSE(fs::exists(user + "/lib_material_vzr50.lmt"));
}
#endif

TEST(DataFolderPrepare, OtherPlansAreUsedAsTheyStand) {
  // These kinds must neither create the folder nor copy from "/x", even though a seed folder is
  // passed. A missing folder is not reported at this point either.
  for (const DataFolderKind kind :
       {DataFolderKind::Given, DataFolderKind::Portable, DataFolderKind::ReadOnly}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const PreparedDataFolder out = prepareDataFolder({kind, "/nonexistent/vzr", "/x"});
    EXPECT_EQ(out.dir, "/nonexistent/vzr");
    EXPECT_TRUE(out.seeded.empty());
    EXPECT_EQ(out.problem, "");
    EXPECT_FALSE(fs::exists("/nonexistent/vzr"));
  }
}

}  // namespace
}  // namespace vzr
