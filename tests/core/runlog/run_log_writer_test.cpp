/*
 * Drives a run log writer through whole runs on a temporary folder, with a virtual clock and fake
 * dialogs, and compares the files left on disk byte for byte. A test reports a start, then seconds
 * that move the clock on, then perhaps a stop. The writer does its work behind the caller, so a
 * test flushes or destroys it before looking at files, counts or notices. File names carry the
 * run's start in UTC, which makes them predictable from how many seconds have been reported so
 * far.
 */
#include "runlog/run_log_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include "support/file_size_limit.h"
#endif
#include "io/file_io.h"
#include "runlog/run_log_format.h"
#include "support/fakes.h"

namespace vzr {
namespace {

namespace fs = std::filesystem;

// The writer is declared last and so destroyed first, while the clock, the dialogs and the
// temporary folder it was built with still exist.
struct RunLogFiles : ::testing::Test {
  test::TempDir dir;
  test::VirtualTime time;
  test::FakeDialogs dialogs;
  std::string folder = dir.file("logs");
  std::unique_ptr<RunLogWriter> writer;

  // Lines are formatted with this offset, but file names stay in UTC: a run at 10:00 UTC is named
  // T100000Z, not T130000Z.
  void SetUp() override { time.utcOffset = 3 * 3600; }
  // Builds the writer on first use, so a test can still change `folder` before its first call.
  // After writer.reset() the next call builds a new one.
  RunLogWriter& w() {
    if (!writer) writer = std::make_unique<RunLogWriter>(folder, time, dialogs);
    return *writer;
  }
  RunStartReport start(int layer, std::string material, std::int64_t accumulated = 0) {
    // The last field is true for a run that begins at zero stored seconds and false for one that
    // is continued.
    RunStartReport r{time.now(), accumulated, layer, std::move(material), accumulated == 0};
    w().runStarted(r);
    return r;
  }
  // One second of the run, as the tick would report it; the clock moves on a second.
  RunSampleReport second(const RunStartReport& run, std::int64_t elapsed, double hz) {
    RunSampleReport s{time.now(), elapsed, run.layer, run.material, hz, 0.5 * elapsed,
                      0.5,        true,    40};
    w().secondTaken(s);
    time.advance(1000);
    return s;
  }
  // Uses the same line formatter as the program, so a comparison proves which lines are in a file
  // and in what order, not that the format itself is right.
  std::string expected(const std::vector<RunSampleReport>& seconds) const {
    std::string text(kRunLogHeader);
    for (const auto& s : seconds) text += runLogLine(s, 3 * 3600);
    return text;
  }
};

TEST_F(RunLogFiles, EachRunGoesToAFileOfItsOwnLineByLine) {
  time.advance(10 * 3600 * 1000);  // 2026-01-01 10:00:00 UTC
  const auto run = start(3, "TiO2");
  std::vector<RunSampleReport> lines;
  for (std::int64_t t = 0; t < 3; ++t) lines.push_back(second(run, t, 5999000.0 - double(t)));
  w().runStopped({});
  w().flush();
  ASSERT_EQ(test::namesIn(folder), std::vector<std::string>{"20260101T100000Z_layer003_TiO2.csv"});
  const std::string first = folder + "/20260101T100000Z_layer003_TiO2.csv";
  EXPECT_EQ(test::readFile(first), expected(lines));

  // Stopped and started again within the same second: a second file, the
  // first left as it is. The stored run time goes on.
  time.setWallClock(-3000);
  const auto again = start(3, "TiO2", 3);
  const auto more = second(again, 3, 5998990.0);
  w().runStopped({});
  w().flush();
  // In byte order '-' comes before '.', which puts the -2 file first.
  EXPECT_EQ(test::namesIn(folder),
            (std::vector<std::string>{"20260101T100000Z_layer003_TiO2-2.csv",
                                      "20260101T100000Z_layer003_TiO2.csv"}));
  EXPECT_EQ(test::readFile(first), expected(lines));
  EXPECT_EQ(test::readFile(folder + "/20260101T100000Z_layer003_TiO2-2.csv"), expected({more}));
  const auto st = w().stats();
  // Four seconds, 3 + 1, plus the header of each of the two files.
  EXPECT_EQ(st.linesWritten, 6U);
  EXPECT_EQ(st.linesLost, 0U);
  EXPECT_TRUE(st.currentFile.empty());
  EXPECT_TRUE(dialogs.notices.empty());
}

TEST_F(RunLogFiles, MaterialsNeverLeaveTheFolderAndMissingFoldersAreMade) {
  // Has to come before the first w(), which fixes the writer's folder.
  folder = dir.file("a/b/logs");
  for (const char* material : {"../x", "a/b:c", "..", "/etc/passwd"}) {
    const auto run = start(1, material);
    second(run, 0, 5999000.0);
    w().runStopped({});
  }
  w().flush();
  // Each run lasts one second, so the names count up from 000000 to 000003. A material of dots
  // alone leaves nothing usable, and its name ends after the layer.
  EXPECT_EQ(test::namesIn(folder),
            (std::vector<std::string>{
                "20260101T000000Z_layer001_x.csv", "20260101T000001Z_layer001_a_b_c.csv",
                "20260101T000002Z_layer001.csv", "20260101T000003Z_layer001_etc_passwd.csv"}));
  EXPECT_EQ(test::namesIn(dir.file("a/b")), std::vector<std::string>{"logs"});
  EXPECT_EQ(test::namesIn(dir.path()), std::vector<std::string>{"a"});
  EXPECT_TRUE(dialogs.notices.empty());
}

// Links and file size limits are POSIX.
#ifndef _WIN32
TEST_F(RunLogFiles, AFileOrALinkOfTheNameIsNeitherFollowedNorReplaced) {
  fs::create_directories(folder);
  test::writeFile(dir.file("victim"), "keep me");
  // Takes the run's first-choice name. Opening it for writing in the ordinary way would follow the
  // link and change the victim; with -2 taken as well, the log has to land in -3.
  fs::create_symlink(dir.file("victim"), folder + "/20260101T000000Z_layer001_SiO2.csv");
  test::writeFile(folder + "/20260101T000000Z_layer001_SiO2-2.csv", "an older log");
  const auto run = start(1, "SiO2");
  const auto s = second(run, 0, 5999000.0);
  w().flush();
  EXPECT_EQ(test::readFile(dir.file("victim")), "keep me");
  EXPECT_EQ(test::readFile(folder + "/20260101T000000Z_layer001_SiO2-2.csv"), "an older log");
  EXPECT_EQ(test::readFile(folder + "/20260101T000000Z_layer001_SiO2-3.csv"), expected({s}));
}

#endif

TEST_F(RunLogFiles, AFolderThatCannotBeWrittenIsToldOnceWithoutStoppingTheRun) {
  test::writeFile(folder, "a file where the folder should be");
  const auto run = start(2, "ZrO2");
  for (std::int64_t t = 0; t < 3; ++t) second(run, t, 5999000.0);
  // The second run fails for the same reason with no success in between, so it adds lost lines, 3
  // + 1 = 4, but no second notice.
  w().runStopped({});
  const auto again = start(2, "ZrO2", 3);
  second(again, 3, 5999000.0);
  w().flush();
  ASSERT_EQ(dialogs.notices.size(), 1U);
  EXPECT_EQ(dialogs.notices[0].title, kRunLogFailedTitle);
  // With a start position of 0, rfind can match only at the front, so this checks how the text
  // begins.
  EXPECT_EQ(dialogs.notices[0].text.rfind(std::string(kRunLogFailedText) + folder + ": ", 0), 0U)
      << dialogs.notices[0].text;
  EXPECT_TRUE(dialogs.notices[0].text.ends_with(kRunLogFailedEnd));
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(w().stats().linesLost, 4U);

  // Once the folder can be made, the run's file follows with the next second.
  fs::remove(folder);
  const auto s = second(again, 4, 5998999.0);
  w().flush();
  // The name keeps the run's start, 00:00:03, though the file is made a second later. Seconds lost
  // earlier are not added afterwards.
  EXPECT_EQ(test::readFile(folder + "/20260101T000003Z_layer002_ZrO2.csv"), expected({s}));
  EXPECT_EQ(dialogs.notices.size(), 1U);
}

TEST_F(RunLogFiles, TasksRunInTurnWithTheFileOfTheLatestRun) {
  // What each task saw: the run's file and what that file held by then.
  std::vector<std::pair<std::string, std::string>> seen;
  const auto task = [&] {
    // The task fills a local of this test while the writer belongs to the fixture and outlives it,
    // so the tasks must be flushed before the test body ends.
    w().onWriterThread(
        [&seen](const std::string& file) { seen.emplace_back(file, test::readFile(file)); });
  };
  task();  // before any run
  const auto run = start(3, "TiO2");
  const auto s0 = second(run, 0, 5999000.0);
  task();
  w().runStopped({});
  task();  // the stopped run's file still
  const std::string first = joinPath(folder, "20260101T000000Z_layer003_TiO2.csv");
  w().flush();
  ASSERT_EQ(seen.size(), 3U);
  EXPECT_EQ(seen[0].first, "");
  // The task was queued after s0 and before the stop, so it finds the header and that one line
  // already in the file.
  EXPECT_EQ(seen[1], std::make_pair(first, expected({s0})));
  EXPECT_EQ(seen[2].first, first);

  // A run whose file cannot be made: none until it can.
  fs::rename(folder, folder + "-moved");
  test::writeFile(folder, "a file where the folder should be");
  const auto blocked = start(4, "SiO2");
  task();
  // Without this flush the obstacle could be gone before the start and the task are handled, and
  // the task might see a file.
  w().flush();
  fs::remove(folder);
  const auto s1 = second(blocked, 0, 5999000.0);
  task();
  EXPECT_TRUE(w().flushFor(std::chrono::seconds(10)));
  ASSERT_EQ(seen.size(), 5U);
  EXPECT_EQ(seen[3].first, "");
  EXPECT_EQ(seen[4],
            std::make_pair(joinPath(folder, "20260101T000001Z_layer004_SiO2.csv"), expected({s1})));
}

#ifndef _WIN32
TEST_F(RunLogFiles, ALineThatDoesNotFitIsCutOffWholeAndAFailureAfterASuccessIsToldAgain) {
  const auto run = start(1, "MgF2");
  const auto s0 = second(run, 0, 5999000.0);
  w().flush();
  const std::string path = folder + "/20260101T000000Z_layer001_MgF2.csv";
  const auto size = fs::file_size(path);
  {
    // Room for a part of the next line only.
    const test::FileSizeLimit limit(size + 10);
    second(run, 1, 5998999.0);
    // Must stay inside the block: the limit ends with its scope, and the write has to happen under
    // it.
    w().flush();
  }
  EXPECT_EQ(test::readFile(path), expected({s0}));
  ASSERT_EQ(dialogs.notices.size(), 1U);
  EXPECT_NE(dialogs.notices[0].text.find(path), std::string::npos);

  // This success is what makes the next failure news again, hence two notices in the end for the
  // two lost seconds, 1 and 3.
  const auto s2 = second(run, 2, 5998998.0);
  w().flush();
  EXPECT_EQ(test::readFile(path), expected({s0, s2}));
  {
    // The limit equals the present size, so not even one byte of the next line fits.
    const test::FileSizeLimit limit(fs::file_size(path));
    second(run, 3, 5998997.0);
    w().flush();
  }
  EXPECT_EQ(dialogs.notices.size(), 2U);
  EXPECT_EQ(test::readFile(path), expected({s0, s2}));
  EXPECT_EQ(w().stats().linesLost, 2U);
}

#endif

// Windows refuses to remove or rename a file, or its folder, while the run
// holds it open.
#ifndef _WIN32
TEST_F(RunLogFiles, AFolderRemovedOrMovedDuringARunIsMadeAgainAndTheRunGoesOnInANewFile) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> fault;
  } cases[] = {
      {"removed", [](const std::string& f) { fs::remove_all(f); }},
      {"moved", [](const std::string& f) { fs::rename(f, f + "-moved"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new writer for each case, so that a failure told in one does not silence the notice in the
    // next. It goes before the notices are cleared, which also drops any it adds while closing.
    writer.reset();
    dialogs.notices.clear();
    const auto run = start(3, "TiO2");
    const auto s0 = second(run, 0, 5999000.0);
    // The file must exist and be open before the fault, or the folder would simply be made for the
    // first time.
    w().flush();
    const std::string first = w().stats().currentFile;
    ASSERT_FALSE(first.empty());
    c.fault(folder);
    const auto s1 = second(run, 1, 5998999.0);
    const auto s2 = second(run, 2, 5998998.0);
    w().flush();
    // The seconds after the fault are in a file of the folder as it is now.
    const std::string now = w().stats().currentFile;
    EXPECT_TRUE(fs::exists(now)) << now;
    // Both seconds are there: the one that discovers the loss is carried into the new file, not
    // dropped.
    EXPECT_EQ(test::readFile(now), expected({s1, s2}));
    ASSERT_EQ(dialogs.notices.size(), 1U);
    EXPECT_NE(dialogs.notices[0].text.find(first), std::string::npos) << dialogs.notices[0].text;
    w().runStopped({});
    w().flush();
    if (std::string(c.name) == "moved") {
      // The moved file still ends at s0, so nothing more was written through the handle opened
      // before the move.
      EXPECT_EQ(test::readFile(folder + "-moved/" + fs::path(first).filename().string()),
                expected({s0}));
      fs::remove_all(folder + "-moved");
    }
    fs::remove_all(folder);
    time.advance(10000);
  }
}
#endif

TEST_F(RunLogFiles, WhatIsHandedOverIsOnTheDiskWhenTheWriterIsGone) {
  const auto run = start(1, "Ag");
  std::vector<RunSampleReport> lines;
  for (std::int64_t t = 0; t < 50; ++t) lines.push_back(second(run, t, 5999000.0 - double(t)));
  // Neither a stop nor a flush comes first, so destruction alone has to write out whatever of the
  // 50 lines is still waiting.
  writer.reset();
  EXPECT_EQ(test::readFile(folder + "/20260101T000000Z_layer001_Ag.csv"), expected(lines));
}

}  // namespace
}  // namespace vzr
