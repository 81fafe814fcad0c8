/*
 * Checks the one-number settings file RIX.ini, both through readSettings and writeSettings
 * directly and through a whole start-up and exit of the main window. Reading gives the first
 * comma-separated field as a float, or 1.75 when there is none to be had. Because a read may
 * itself write that default to disk, the tests compare the bytes left behind as well as the value
 * returned. Writing has to replace the content whole or report a failure and leave what was there.
 */
#include "app/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/main_window.h"
#include "io/field_error.h"
#include "support/fakes.h"
#include "support/golden_program.h"

#ifndef _WIN32
#include <sys/stat.h>

#include "support/file_size_limit.h"
#include "support/unprivileged.h"
#endif

namespace vzr {
namespace {

namespace fs = std::filesystem;

class SettingsFile : public ::testing::Test {
 protected:
  // Declared before path, whose initializer calls dir.file(): members are built in this order. The
  // file itself does not exist until a test makes it.
  test::TempDir dir;
  std::string path = dir.file("RIX.ini");
};

TEST(SettingsGolden, StartUpExitAndTheNextStartUp) {
  const auto cases = test::goldenCases("settings", ".ini");
  // A lower bound, because a golden folder that was not found or was empty would let the loop
  // below pass without checking anything.
  EXPECT_GE(cases.size(), 10U);
  for (const fs::path& file : cases) {
    SCOPED_TRACE(file.filename().string());
    const auto e = test::parseExpectation(
        test::readFile(fs::path(file).replace_extension(".expect").string()));
    test::TempDir dir;
    const std::string path = dir.file("RIX.ini");
    const std::string bytes = test::readFile(file.string());
    test::writeFile(path, bytes);
    const std::string written = e.values.at("written") + "\r\n";
    // The second round begins with what the first exit wrote, so its box must show the "written"
    // text and its exit must give the same bytes again. Platform and window are new in each round:
    // only the file carries the coefficient over.
    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE(start);
      test::FakePlatform p(dir.path());
      MainWindow w(p.state, p.services());
      w.startUp();
      if (start == 1) {
        EXPECT_EQ(w.controls().Text10.text, e.values.at("kcal"));
        // "kept" means that start-up left the input bytes alone. With any other word the input
        // counts as unreadable, and the default must already be on disk before the exit.
        EXPECT_EQ(test::readFile(path), e.values.at("file") == "kept" ? bytes : "1.75\r\n");
      } else {
        EXPECT_EQ(w.controls().Text10.text, e.values.at("written"));
      }
      ASSERT_TRUE(w.exit().ok());
      EXPECT_EQ(test::readFile(path), written);
      EXPECT_TRUE(p.dialogs.boxes.empty());
    }
  }
}

TEST_F(SettingsFile, NoFileGivesTheDefaultAndCreatesTheFile) {
  EXPECT_EQ(readSettings(dir.path()), 1.75F);
  EXPECT_EQ(test::readFile(path), "1.75\r\n");
  EXPECT_EQ(readSettings(dir.path()), 1.75F);
}

// Zero is a value like any other and does not stand for a missing one. A file without a line end,
// or with more text after the first field, is not tidied up either.
TEST_F(SettingsFile, ReadableFirstFieldIsKeptAndTheFileLeftAlone) {
  struct Case {
    const char* content;
    float kcal;
  } cases[] = {
      {"0\r\n", 0.0F},
      {"2.5\r\n", 2.5F},
      {"2.5", 2.5F},
      {"  -1.5  \r\n", -1.5F},
      {"3.25,junk\r\nmore lines\r\n", 3.25F},
      {"1E-07\r\n", 1e-7F},
      {"1,75\r\n", 1.0F},  // a comma separates fields: this is the field 1, then 75
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    test::writeFile(path, c.content);
    EXPECT_EQ(readSettings(dir.path()), c.kcal);
    EXPECT_EQ(test::readFile(path), c.content);
  }
}

TEST_F(SettingsFile, OnlyTheFirstFieldIsReadHoweverLongTheFileIs) {
  // 2.5 and then 100 MB of further lines: the coefficient is still 2.5 and
  // the file is not touched.
  const std::string tail(100u << 20, 'x');
  const std::string content = "2.5\r\n" + tail;
  test::writeFile(path, content);
  EXPECT_EQ(readSettings(dir.path()), 2.5F);
  EXPECT_EQ(fs::file_size(path), content.size());

  // A first field longer than the first piece read is still read whole.
  test::writeFile(path, std::string(10000, ' ') + "3.5\r\n" + tail);
  EXPECT_EQ(readSettings(dir.path()), 3.5F);
}

// Only the first field counts, so "x,2.5" fails although a number follows. "1E+39" is a number but
// beyond the largest float, about 3.4E+38.
TEST_F(SettingsFile, UnreadableFileGivesTheDefaultAndIsRewritten) {
  const char* cases[] = {"", "\r\n  \r\n", "abc\r\n", "\"2.5 \"\r\n", "1E+39\r\n", "x,2.5\r\n"};
  for (const char* content : cases) {
    SCOPED_TRACE(content);
    test::writeFile(path, content);
    EXPECT_EQ(readSettings(dir.path()), 1.75F);
    EXPECT_EQ(test::readFile(path), "1.75\r\n");
  }
}

TEST_F(SettingsFile, FolderNamedLikeTheFileGivesTheDefaultAndStays) {
  fs::create_directory(path);
  // Shows that the content of the folder survives too, not just its name.
  test::writeFile(path + "/inside", "keep");
  EXPECT_EQ(readSettings(dir.path()), 1.75F);
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(test::readFile(path + "/inside"), "keep");

  // A read hides the obstacle behind the default; a write must report it, since the value would
  // otherwise be lost unnoticed.
  const auto st = writeSettings(dir.path(), 2.5F);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.failure().kind, static_cast<int>(FieldErrorKind::WriteFailure));
  EXPECT_TRUE(fs::is_directory(path));
  // Nothing but the folder is left behind: no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(SettingsFile, MissingDataFolderStillGivesTheDefault) {
  const auto missing = dir.file("no/such/folder");
  EXPECT_EQ(readSettings(missing), 1.75F);
  // Falling back to the default must not create the folder on the way.
  EXPECT_FALSE(fs::exists(missing));
  const auto st = writeSettings(missing, 2.5F);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.failure().kind, static_cast<int>(FieldErrorKind::WriteFailure));
}

// The text has seven significant digits, so a value can change on its way through the file:
// 12345678 is written as 1.234568E+07 and comes back as 12345680. Minus zero loses its sign, which
// only the comparison of the line can show, as 0.0 and -0.0 compare equal.
TEST_F(SettingsFile, WrittenValueIsReadAtTheNextStart) {
  struct Case {
    float kcal;
    const char* line;
    float readBack;
  } cases[] = {
      {2.5F, "2.5\r\n", 2.5F},
      {0.0F, "0\r\n", 0.0F},
      {-0.0F, "0\r\n", 0.0F},
      {1.75F, "1.75\r\n", 1.75F},
      {0.123456789F, "0.1234568\r\n", 0.1234568F},
      {12345678.0F, "1.234568E+07\r\n", 12345680.0F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(writeSettings(dir.path(), c.kcal).ok());
    EXPECT_EQ(test::readFile(path), c.line);
    EXPECT_EQ(readSettings(dir.path()), c.readBack);
  }
}

#ifndef _WIN32  // a size limit for this process is POSIX
TEST_F(SettingsFile, FailedWriteKeepsTheOldFile) {
  ASSERT_TRUE(writeSettings(dir.path(), 2.5F).ok());
  Status st;
  {
    test::FileSizeLimit limit(2);  // "1234.5\r\n" cannot be written whole
    st = writeSettings(dir.path(), 1234.5F);
  }
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.failure().kind, static_cast<int>(FieldErrorKind::WriteFailure));
  // Writing straight into the old file would have cut it short before the limit struck.
  EXPECT_EQ(test::readFile(path), "2.5\r\n");
  EXPECT_EQ(readSettings(dir.path()), 2.5F);
}
#endif

#ifndef _WIN32  // MinGW's standard library makes no symbolic links
TEST_F(SettingsFile, ALinkToTheFileStaysALinkAndItsTargetTakesTheValue) {
  const auto target = dir.file("kept.ini");
  test::writeFile(target, "2.5\r\n");
  // The target is a relative name, which is resolved from the folder of the link and not from the
  // working directory.
  fs::create_symlink("kept.ini", path);
  EXPECT_EQ(readSettings(dir.path()), 2.5F);
  ASSERT_TRUE(writeSettings(dir.path(), 3.25F).ok());
  // Renaming a new file over path would put a plain file in place of the link and leave 2.5 in
  // kept.ini.
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(test::readFile(target), "3.25\r\n");
  EXPECT_EQ(readSettings(dir.path()), 3.25F);
}
#endif

#ifndef _WIN32  // another user and mode bits
TEST_F(SettingsFile, AFileTheUserMayNotReadOrWriteIsLeftAsItIsAtStartUp) {
  if (!test::canDropPrivileges()) GTEST_SKIP() << "needs root to become another user";
  // Anyone may create and replace files here. Otherwise the folder's own mode could prevent the
  // rewrite, and the test would pass for the wrong reason.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  test::writeFile(path, "2.5\r\n");
  ASSERT_EQ(::chown(path.c_str(), test::kNobody, test::kNogroup), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0000), 0);
  // Start-up as the file's owner: the default is used, and the file is not
  // replaced by a readable one holding it.
  const std::string kcal = test::asNobody([&] { return std::to_string(readSettings(dir.path())); });
  EXPECT_EQ(kcal, std::to_string(1.75F));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions, which must still be 0000.
  EXPECT_EQ(st.st_mode & 07777, 0U);
  // This read is done as root again, which mode bits do not hold back.
  EXPECT_EQ(test::readFile(path), "2.5\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}
#endif

}  // namespace
}  // namespace vzr
