// Runs cut short: the marker beside a running run's file, its lock against
// another program on the same folder, and the summary built at the next start.
#include "records/crash_recovery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "records/run_summary.h"
#include "records/run_summary_format.h"
#include "runlog/run_log_format.h"
#include "support/fakes.h"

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
  Program next(folder, time, state);
  next.writer.flush();
  const auto l = lines();
  ASSERT_EQ(l.size(), 1U);
  EXPECT_EQ(l[0][C::event], "recovered");
  EXPECT_EQ(l[0][C::thicknessStartA], "10.5");
  EXPECT_EQ(l[0][C::thicknessEndA], "");
  next.summary.tellFailure();
  EXPECT_EQ(next.dialogs.notices.size(), 1U);  // the missing file is told
}

TEST(SummaryLine, QuotesWhatASpreadsheetWouldSplitAndReadsBack) {
  struct Case {
    std::string text;
    std::string written;
  } cases[] = {
      {"TiO2", "TiO2"},
      {"Ti,O2", "\"Ti,O2\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {" lead", "\" lead\""},
      {"a\tb", "a b"},
      {"two\nlines", "\"two\nlines\""},
      {"Оксид титана", "Оксид титана"},
      {"", ""},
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
    if (c.text.find('\n') == std::string::npos && c.text.find('\t') == std::string::npos) {
      const auto back = parseSummaryLine(kRunSummaryHeader, line);
      ASSERT_TRUE(back);
      EXPECT_EQ((*back)[C::material], c.text);
    }
  }
  // Matched by name: columns in another order, or unknown, are taken as named.
  const auto f = parseSummaryLine("layer,extra,event\r\n", "3,x,stop\r\n");
  ASSERT_TRUE(f);
  EXPECT_EQ((*f)[C::layer], "3");
  EXPECT_EQ((*f)[C::event], "stop");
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
