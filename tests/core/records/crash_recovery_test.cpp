// Runs cut short: the marker beside a running run's file, its lock against
// another program on the same folder, and the summary built at the next start.
#include "records/crash_recovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "records/run_summary.h"
#include "records/run_summary_format.h"
#include "runlog/run_log_format.h"
#include "support/fakes.h"
#ifndef _WIN32
#include "support/file_size_limit.h"
#endif

namespace vzr {
namespace {

namespace fs = std::filesystem;
using C = SummaryColumn;

// One program's records on the folder: the per-sample writer and the summary.
struct Program {
  Program(const std::string& folder, test::VirtualTime& time, ProgramState& state)
      : writer(folder, time, dialogs),
        summary(folder, writer, state, time, dialogs, CrystalLifeSettings{}, nullptr) {}
  ~Program() { writer.flush(); }
  test::FakeDialogs dialogs;
  RunLogWriter writer;
  RunSummary summary;
  void start(const RunStartReport& r) {
    writer.runStarted(r);
    summary.runStarted(r);
  }
  void second(const RunSampleReport& r) {
    writer.secondTaken(r);
    summary.secondTaken(r);
  }
  void stop(const RunStopReport& r) {
    writer.runStopped(r);
    summary.runStopped(r);
  }
};

struct Recovered : ::testing::Test {
  test::TempDir dir;
  std::string folder = dir.file("logs");
  test::VirtualTime time;
  ProgramState state;

  RunStartReport startReport() {
    RunStartReport r{time.now(), 5, 2, "SiO2", false, 2.2F, 1.0F, 90.0F, 800, 10.5, 5800000.0, 0};
    return r;
  }
  // Seconds 5.. of layer 2 at the rates given, 10 Å and 100 Hz a second.
  void seconds(Program& p, const std::vector<double>& rates) {
    std::int64_t s = 5;
    for (const double rate : rates) {
      p.second({time.now(), s, 2, "SiO2", 5800000.0 - 100.0 * double(s - 4),
                10.5 + 10.0 * double(s - 4), rate, true, 40});
      time.advance(1000);
      ++s;
    }
  }
  std::vector<std::string> names() const { return test::namesIn(folder); }
  std::vector<SummaryFields> lines() const {
    const std::string bytes = test::readFile(folder + "/runs.csv");
    std::vector<SummaryFields> out;
    std::size_t at = bytes.find("\r\n");
    const std::string header = bytes.substr(0, at);
    while (at != std::string::npos && at + 2 < bytes.size()) {
      const std::size_t end = bytes.find("\r\n", at + 2);
      if (auto f = parseSummaryLine(header, bytes.substr(at + 2, end - at - 2))) out.push_back(*f);
      at = end;
    }
    return out;
  }
};

TEST_F(Recovered, ARunCutShortIsSummarisedFromItsFileAtTheNextStart) {
  std::string runFile;
  std::string logged;
  {
    auto p = std::make_unique<Program>(folder, time, state);
    p->start(startReport());
    seconds(*p, {2.0, 4.0, 3.0});
    p->writer.flush();
    runFile = fs::path(p->writer.stats().currentFile).filename().string();
    // The marker is there while the run goes on.
    ASSERT_TRUE(fs::exists(folder + "/" + markerPathFor(runFile)));
    // A second program on the same folder leaves the live run alone.
    { Program other(folder, time, state); }
    EXPECT_FALSE(fs::exists(folder + "/runs.csv"));
    // The process dies: its marker is let go without a stop.
  }
  ASSERT_TRUE(fs::exists(folder + "/" + markerPathFor(runFile)));
  // It died while writing a line, which has no end.
  const auto cut = folder + "/" + runFile;
  logged = test::readFile(cut) + "2026-01-01T00:00:09+00:00,9,2,\"SiO2\",579";
  test::writeFile(cut, logged);
  Program next(folder, time, state);
  next.writer.flush();

  const auto l = lines();
  ASSERT_EQ(l.size(), 1U);
  const SummaryFields& f = l[0];
  EXPECT_EQ(f[C::event], "recovered");
  EXPECT_EQ(f[C::layer], "2");
  EXPECT_EQ(f[C::material], "SiO2");
  EXPECT_EQ(f[C::density], "2.2");
  EXPECT_EQ(f[C::geometricFactor], "90");
  EXPECT_EQ(f[C::thresholdA], "800");
  EXPECT_EQ(f[C::thicknessStartA], "10.5");
  EXPECT_EQ(f[C::frequencyStartHz], "5800000.00");
  // The end is the last whole second: second 7, the third.
  EXPECT_EQ(f[C::thicknessEndA], "40.5");
  EXPECT_EQ(f[C::frequencyEndHz], "5799700.00");
  EXPECT_EQ(f[C::layerSeconds], "7");
  EXPECT_EQ(f[C::runSeconds], "2");
  EXPECT_EQ(f[C::rateMean], "3.00");
  EXPECT_EQ(f[C::rateMin], "2.00");
  EXPECT_EQ(f[C::rateMax], "4.00");
  EXPECT_EQ(f[C::crystalLifePercent], "80.0");  // 5.7997 MHz between 5 and 6 MHz
  EXPECT_EQ(f[C::stopReason], "");
  EXPECT_EQ(f[C::runLogFile], runFile);
  EXPECT_FALSE(f[C::startTime].empty());
  EXPECT_FALSE(f[C::endTime].empty());
  // Nothing of the per-sample file lost or changed; the marker is gone.
  EXPECT_EQ(test::readFile(folder + "/" + runFile), logged);
  EXPECT_FALSE(fs::exists(folder + "/" + markerPathFor(runFile)));
  EXPECT_EQ(next.summary.stats().runsRecovered, 1U);
  EXPECT_TRUE(next.dialogs.notices.empty());

  // Summarised once: a later start finds nothing to do.
  Program third(folder, time, state);
  third.writer.flush();
  EXPECT_EQ(lines().size(), 1U);
}

// Second counts no run reaches, in the per-sample file and in the marker (a
// file edited or damaged): a line of the log with them does not read, and a
// start with them counts from 0.
TEST_F(Recovered, SecondsBeyondAnyRunAreNotTaken) {
  std::string runFile;
  {
    Program p(folder, time, state);
    p.start(startReport());
    seconds(p, {2.0, 4.0, 3.0});
    p.writer.flush();
    runFile = fs::path(p.writer.stats().currentFile).filename().string();
  }
  const std::string log = folder + "/" + runFile;
  test::writeFile(log,
                  test::readFile(log) +
                      "2026-01-01T00:00:09+00:00,1e300,2,\"SiO2\",5799600.00,50.5,5.00,1,40\r\n"
                      "2026-01-01T00:00:10+00:00,-1e19,2,\"SiO2\",5799600.00,50.5,5.00,1,40\r\n");
  const std::string marker = folder + "/" + markerPathFor(runFile);
  const std::string markerBytes = test::readFile(marker);
  const std::size_t lineAt = markerBytes.find("\r\n") + 2;
  auto f = parseSummaryLine(markerBytes.substr(0, lineAt - 2),
                            markerBytes.substr(lineAt, markerBytes.size() - lineAt - 2));
  ASSERT_TRUE(f);
  ASSERT_EQ((*f)[C::layerSeconds], "5");
  (*f)[C::layerSeconds] = "9.3e18";
  test::writeFile(marker, markerBytes.substr(0, lineAt) + summaryLine(*f));

  Program next(folder, time, state);
  next.writer.flush();
  const auto l = lines();
  ASSERT_EQ(l.size(), 1U);
  EXPECT_EQ(l[0][C::event], "recovered");
  EXPECT_EQ(l[0][C::layerSeconds], "7");
  EXPECT_EQ(l[0][C::runSeconds], "7");
  EXPECT_EQ(l[0][C::thicknessEndA], "40.5");
  EXPECT_EQ(l[0][C::rateMean], "3.00");
}

TEST_F(Recovered, ARunThatStoppedLeavesNoMarkerAndIsNotSummarisedAgain) {
  {
    Program p(folder, time, state);
    p.start(startReport());
    seconds(p, {1.0});
    p.stop({StopReason::Button, time.now(), 6, 20.5, 5799900.0, 0});
  }
  Program next(folder, time, state);
  next.writer.flush();
  const auto l = lines();
  ASSERT_EQ(l.size(), 1U);
  EXPECT_EQ(l[0][C::event], "stop");
  for (const std::string& name : names()) EXPECT_FALSE(name.ends_with(".open")) << name;
}

TEST_F(Recovered, AMarkerWithoutItsFileStillGetsTheStartsLine) {
  {
    Program p(folder, time, state);
    p.start(startReport());
    p.writer.flush();
  }
  for (const std::string& name : names())
    if (name.ends_with(".csv")) fs::remove(folder + "/" + name);
  // And a marker's temporary, from a program killed before its rename (so
  // before its run's file was made).
  test::writeFile(folder + "/20260101T000009Z_layer002_SiO2.open.tmp", "event\r\n");
  Program next(folder, time, state);
  next.writer.flush();
  const auto l = lines();
  ASSERT_EQ(l.size(), 1U);
  EXPECT_EQ(l[0][C::event], "recovered");
  EXPECT_EQ(l[0][C::thicknessStartA], "10.5");
  EXPECT_EQ(l[0][C::thicknessEndA], "");
  // The line names no file that is not there.
  EXPECT_EQ(l[0][C::runLogFile], "");
  EXPECT_EQ(names(), std::vector<std::string>{"runs.csv"});
  next.summary.tellFailure();
  EXPECT_EQ(next.dialogs.notices.size(), 1U);  // the missing file is told
}

TEST_F(Recovered, AStopWhoseLineCannotBeWrittenIsNotLostByTheNextRunOrTheNextStart) {
  // runs.csv a folder: the stop's line cannot be written.
  fs::create_directories(folder + "/runs.csv");
  {
    Program p(folder, time, state);
    p.start(startReport());
    seconds(p, {2.0, 4.0});
    p.stop({StopReason::Button, time.now(), 6, 30.5, 5799800.0, 0});
    p.writer.flush();
    fs::remove(folder + "/runs.csv");
    // The next run of the same program.
    p.start(startReport());
    seconds(p, {1.0});
    p.stop({StopReason::Button, time.now(), 7, 40.5, 5799700.0, 0});
  }
  auto l = lines();
  ASSERT_EQ(l.size(), 2U);
  EXPECT_EQ(l[0][C::event], "stop");
  EXPECT_EQ(l[0][C::thicknessEndA], "30.5");
  EXPECT_EQ(l[1][C::thicknessEndA], "40.5");

  // The program ends before another line could take the failed one along:
  // the next start summarises the run from its file.
  fs::remove(folder + "/runs.csv");
  fs::create_directories(folder + "/runs.csv");
  {
    Program p(folder, time, state);
    p.start(startReport());
    seconds(p, {3.0});
    p.stop({StopReason::Button, time.now(), 6, 20.5, 5799900.0, 0});
  }
  fs::remove(folder + "/runs.csv");
  {
    Program next(folder, time, state);
    next.writer.flush();
  }
  l = lines();
  ASSERT_EQ(l.size(), 1U);
  EXPECT_EQ(l[0][C::event], "recovered");
  EXPECT_EQ(l[0][C::rateMean], "3.00");
}

#ifndef _WIN32
TEST_F(Recovered, ASummaryMadeOnAFullDiskGetsItsHeaderWithItsFirstLine) {
  Program p(folder, time, state);
  p.start(startReport());
  seconds(p, {2.0});
  p.writer.flush();
  {
    // The disk is full when runs.csv is made: the name is there, no byte of it.
    const test::FileSizeLimit full(0);
    p.stop({StopReason::Button, time.now(), 6, 20.5, 5799900.0, 0});
    p.writer.flush();
  }
  ASSERT_TRUE(fs::exists(folder + "/runs.csv"));
  p.start(startReport());
  seconds(p, {1.0});
  p.stop({StopReason::Button, time.now(), 7, 30.5, 5799800.0, 0});
  p.writer.flush();
  const std::string bytes = test::readFile(folder + "/runs.csv");
  EXPECT_EQ(bytes.rfind(kRunSummaryHeader, 0), 0U) << bytes.substr(0, 80);
  EXPECT_EQ(lines().size(), 2U);
}
#endif

TEST_F(Recovered, ALineEndInTheMaterialOrThePathDoesNotHideTheMarker) {
  state.programSource.path = dir.file("two\r\nlines.vzr");
  {
    Program p(folder, time, state);
    RunStartReport r = startReport();
    r.material = "Si\nO2";
    p.start(r);
    seconds(p, {2.0});
    p.writer.flush();
  }
  Program next(folder, time, state);
  next.writer.flush();
  const auto l = lines();
  ASSERT_EQ(l.size(), 1U);
  EXPECT_EQ(l[0][C::event], "recovered");
  EXPECT_EQ(l[0][C::rateMean], "2.00");
  next.summary.tellFailure();
  EXPECT_TRUE(next.dialogs.notices.empty()) << next.dialogs.notices[0].text;
}

TEST_F(Recovered, AMarkerLeftByAKillAfterItsStopLineIsNotSummarisedAgain) {
  std::string markerPath;
  std::string markerBytes;
  {
    Program p(folder, time, state);
    p.start(startReport());
    seconds(p, {2.0});
    p.writer.flush();
    markerPath =
        folder + "/" + markerPathFor(fs::path(p.writer.stats().currentFile).filename().string());
    markerBytes = test::readFile(markerPath);
    p.stop({StopReason::Button, time.now(), 6, 20.5, 5799900.0, 0});
  }
  // Killed between the line on the disk and the marker's removal.
  test::writeFile(markerPath, markerBytes);
  Program next(folder, time, state);
  next.writer.flush();
  const auto l = lines();
  ASSERT_EQ(l.size(), 1U);
  EXPECT_EQ(l[0][C::event], "stop");
  EXPECT_FALSE(fs::exists(markerPath));
}

#ifndef _WIN32
TEST_F(Recovered, ACopiedOrLinkedMarkerIsNotARunOfItsOwn) {
  const std::string other = dir.file("other");
  std::string runFile;
  {
    // A run cut short in another folder: its marker is left there.
    Program elsewhere(other, time, state);
    elsewhere.start(startReport());
    seconds(elsewhere, {2.0});
    elsewhere.writer.flush();
    runFile = fs::path(elsewhere.writer.stats().currentFile).filename().string();
  }
  time.advance(5000);
  std::string ours;
  {
    Program p(folder, time, state);
    p.start(startReport());
    seconds(p, {3.0});
    p.writer.flush();
    ours = markerPathFor(fs::path(p.writer.stats().currentFile).filename().string());
  }
  // A copy of the cut run's marker beside it, and a link to the other folder's.
  fs::copy_file(folder + "/" + ours, folder + "/copy-of-marker.open");
  fs::create_symlink(other + "/" + markerPathFor(runFile), folder + "/linked.open");
  Program next(folder, time, state);
  next.writer.flush();
  auto l = lines();
  ASSERT_EQ(l.size(), 1U);
  EXPECT_EQ(l[0][C::rateMean], "3.00");
  // The other folder's marker is that folder's to summarise.
  EXPECT_TRUE(fs::exists(other + "/" + markerPathFor(runFile)));
  // And the copy is not taken at a later start either.
  Program third(folder, time, state);
  third.writer.flush();
  EXPECT_EQ(lines().size(), 1U);
}
#endif

TEST_F(Recovered, ASummaryBegunByAnEarlierVersionKeepsItsColumns) {
  // The header before run_id was added, and a run of that version that
  // stopped, its marker left by a kill before its removal.
  const std::string oldHeader =
      kRunSummaryHeader.substr(0, kRunSummaryHeader.size() - 2 - std::string(",run_id").size()) +
      "\r\n";
  const std::string oldStop =
      "stop,2026-01-01T00:00:00+00:00" + std::string(22, ',') + "old.csv,,,\r\n";
  fs::create_directories(folder);
  test::writeFile(folder + "/runs.csv", oldHeader + oldStop);
  test::writeFile(folder + "/old.open", oldHeader + "recovered,2026-01-01T00:00:00+00:00" +
                                            std::string(22, ',') + "old.csv,,,\r\n");
  {
    Program p(folder, time, state);
    p.start(startReport());
    seconds(p, {2.0});
    p.stop({StopReason::Button, time.now(), 6, 20.5, 5799900.0, 0});
  }
  const std::string bytes = test::readFile(folder + "/runs.csv");
  ASSERT_EQ(bytes.rfind(oldHeader + oldStop, 0), 0U);
  // The new stop's line in the file's own 27 columns: no run_id there.
  const std::string added = bytes.substr(oldHeader.size() + oldStop.size());
  EXPECT_EQ(std::count(added.begin(), added.end(), ','), 26) << added;
  const auto l = lines();
  ASSERT_EQ(l.size(), 2U);
  EXPECT_EQ(l[1][C::event], "stop");
  EXPECT_EQ(l[1][C::rateMean], "2.00");
  // The old marker's run has its line (same file, same start): removed only.
  EXPECT_FALSE(fs::exists(folder + "/old.open"));
}

#ifndef _WIN32
TEST_F(Recovered, ARunWhoseFolderIsRemovedGoesOnBesideANewMarker) {
  std::string runFile;
  {
    Program p(folder, time, state);
    p.start(startReport());
    seconds(p, {2.0});
    p.writer.flush();
    fs::remove_all(folder);
    seconds(p, {4.0, 6.0});
    p.writer.flush();
    runFile = p.writer.stats().currentFile;
    // The marker is made again beside the run's new file, so that a kill now
    // loses nothing of what the new file holds.
    ASSERT_TRUE(fs::exists(folder + "/" + markerPathFor(fs::path(runFile).filename().string())));
  }
  Program next(folder, time, state);
  next.writer.flush();
  const auto l = lines();
  ASSERT_EQ(l.size(), 1U);
  EXPECT_EQ(l[0][C::event], "recovered");
  EXPECT_EQ(l[0][C::runLogFile], fs::path(runFile).filename().string());
  EXPECT_EQ(l[0][C::rateMean], "5.00");  // the seconds the new file holds
}
#endif

TEST(SummaryLine, QuotesWhatASpreadsheetWouldSplitAndReadsBack) {
  struct Case {
    std::string text;
    std::string written;
    std::string readBack;
  } cases[] = {
      {"TiO2", "TiO2", "TiO2"},
      {"Ti,O2", "\"Ti,O2\"", "Ti,O2"},
      {"say \"hi\"", "\"say \"\"hi\"\"\"", "say \"hi\""},
      {" lead", "\" lead\"", " lead"},
      {"Оксид титана", "Оксид титана", "Оксид титана"},
      {"", "", ""},
      // Control characters of both ranges, line ends among them, are blanks:
      // a line of the file is a line of the summary.
      {"a\tb", "a b", "a b"},
      {"two\nlines", "two lines", "two lines"},
      {"a\x7F"
       "b",
       "a b", "a b"},
      {"a\xC2\x98"
       "b",
       "a b", "a b"},  // U+0098, from the Windows-1251 byte 0x98
      {"a\xC2\x85"
       "b",
       "a b", "a b"},  // U+0085, a line end of its own
      {"a\xC2\xA0"
       "b",
       "a\xC2\xA0"
       "b",
       "a\xC2\xA0"
       "b"},  // U+00A0 is no control
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b",
       "a\xEF\xBF\xBD"
       "b"},  // not UTF-8
      // What a spreadsheet would take for a formula is shown as text.
      {"=1+1", "'=1+1", "=1+1"},
      {"+7", "'+7", "+7"},
      {"-Ti", "'-Ti", "-Ti"},
      {"@SUM(A1)", "'@SUM(A1)", "@SUM(A1)"},
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"",
       "=HYPERLINK(\"http://x\",\"y\")"},
      {"\t=1+1", "' =1+1", " =1+1"},
      {"\r=1+1", "' =1+1", " =1+1"},
      {"  =1+1", "'  =1+1", "  =1+1"},
      {"\tTiO2", "' TiO2", " TiO2"},
      {"'quoted", "''quoted", "'quoted"},
      {"Ti-O2=x", "Ti-O2=x", "Ti-O2=x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SummaryFields f;
    f[C::event] = "stop";
    f[C::material] = c.text;
    const std::string line = summaryLine(f);
    ASSERT_TRUE(line.ends_with("\r\n"));
    const auto commas = std::string(kSummaryColumns - 1, ',');
    EXPECT_EQ(line, "stop,,,," + c.written + commas.substr(4) + "\r\n");
    const auto back = parseSummaryLine(kRunSummaryHeader, line);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[C::material], c.readBack);
  }
  // Numbers stay numbers; what is no number in a number's column is text.
  SummaryFields f;
  f[C::event] = "stop";
  f[C::thicknessStartA] = "-12.5";
  f[C::density] = "1E-38";
  f[C::layer] = "=1+1";
  const std::string line = summaryLine(f);
  const std::string start = "stop,,,'=1+1,,1E-38,,,,-12.5,";
  EXPECT_EQ(line.substr(0, start.size()), start);
  // Matched by name: columns in another order, or unknown, are taken as named.
  const auto named = parseSummaryLine("layer,extra,event\r\n", "3,x,stop\r\n");
  ASSERT_TRUE(named);
  EXPECT_EQ((*named)[C::layer], "3");
  EXPECT_EQ((*named)[C::event], "stop");
  EXPECT_FALSE(parseSummaryLine("layer\r\n", "3\r\n"));
}

TEST(SummaryNames, ThePictureAndTheMarkerSitBesideTheRunsFile) {
  EXPECT_EQ(snapshotPathFor("/d/20260314T101500Z_layer003_TiO2.csv"),
            "/d/20260314T101500Z_layer003_TiO2.png");
  EXPECT_EQ(markerPathFor("20260314T101500Z_layer003_TiO2-2.csv"),
            "20260314T101500Z_layer003_TiO2-2.open");
  EXPECT_EQ(snapshotPathFor("/d.x/run"), "/d.x/run.png");
}

}  // namespace
}  // namespace vzr
