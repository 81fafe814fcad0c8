// The run summary through the main window: a line of runs.csv at each stop
// and alert, the plots' picture beside the run's file, the program's source.
#include "records/run_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "base/sha256.h"
#include "editor/field_input.h"
#include "io/file_io.h"
#include "link/port_opening.h"
#include "runlog/run_log_format.h"
#include "support/run_window.h"
#include "window/serial_link.h"

namespace vzr {
namespace {

using Row = std::map<std::string, std::string>;

// The lines of a CSV file by the names of its header.
std::vector<Row> rowsOf(const std::string& path) {
  const std::string bytes = test::readFile(path);
  std::vector<Row> rows;
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "a line without its CR LF";
    if (end == std::string::npos) end = bytes.size();
    const auto fields = csvFields(std::string_view(bytes).substr(at, end - at));
    at = end + 2;
    EXPECT_TRUE(fields.has_value());
    if (!fields) continue;
    if (names.empty()) {
      names = *fields;
      continue;
    }
    EXPECT_EQ(fields->size(), names.size());
    Row row;
    for (std::size_t i = 0; i < names.size() && i < fields->size(); ++i)
      row[names[i]] = (*fields)[i];
    rows.push_back(row);
  }
  return rows;
}

// A started window with the run summary on, its layer 1 fully defined.
struct SummaryRig {
  test::TempDir dir;
  std::string folder = dir.file("logs");
  test::RunWindow t{dir.path()};  // the crystal history is written to the data folder
  test::FakePlotSnapshots pictures;

  SummaryRig() {
    t.p.time.utcOffset = 3 * 3600;
    t.p.time.advance(400);
    t.w.context().svc.snapshots = &pictures;
    ExtrasSettings cl;
    cl.runLogDir = folder;
    t.w.setUpExtras(cl);
    LayerRecord& l = t.s.program.layer(1);
    l.MATERIAL = "Ti,O2 \"a\"";
    l.DENSITY = 4.26F;
    l.ZFACTOR = 0.4F;
    l.KGF = 95.5F;
    l.THRESHOLD = 1500;
    t.s.FREQ = 5900000.0;
  }
  std::vector<Row> rows() {
    t.w.runLog()->flush();
    return rowsOf(folder + "/runs.csv");
  }
  // A run of three seconds at 1, 3 and 2 Å/s ending at 123.26 Å and 5.5 MHz.
  void threeSeconds() {
    t.w.runButtonClicked();  // at 400 ms
    t.s.RATE = 1.0;
    t.p.time.advance(500);  // second 0 (at 450 ms)
    t.s.RATE = 3.0;
    t.p.time.advance(1000);  // second 1
    t.s.RATE = 2.0;
    t.p.time.advance(1000);  // second 2
    t.s.THICKNESS = 123.26;
    t.s.FREQ = 5500000.0;
  }
  std::string runFile() {
    for (const std::string& name : test::namesIn(folder))
      if (name.find("_layer") != std::string::npos && name.ends_with(".csv")) return name;
    return {};
  }
};

struct Summary : SummaryRig, ::testing::Test {};

TEST(RunSummary, EachWayOfStoppingWritesOneLineWithTheRunsFigures) {
  struct Case {
    const char* reason;
    std::function<void(test::RunWindow&)> stop;
  } cases[] = {
      {"button", [](test::RunWindow& w) { w.w.runButtonClicked(); }},
      {"exit", [](test::RunWindow& w) { (void)w.w.exit(ExitRequest::Operator); }},
      {"signal", [](test::RunWindow& w) { (void)w.w.exit(ExitRequest::Signal); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.reason);
    SummaryRig fresh;
    fresh.threeSeconds();
    k.stop(fresh.t);
    if (k.reason != std::string("button")) {
      // The exit waited for the line: the process may end right after it.
      ASSERT_TRUE(std::filesystem::exists(fresh.folder + "/runs.csv"));
    }
    const auto rows = fresh.rows();
    ASSERT_EQ(rows.size(), 1U);
    Row r = rows[0];
    const std::string csv = fresh.runFile();
    ASSERT_FALSE(csv.empty());
    const auto seconds = rowsOf(fresh.folder + "/" + csv);
    ASSERT_EQ(seconds.size(), 3U);
    EXPECT_EQ(r["start_time"], seconds[0].at("date_time"));
    EXPECT_TRUE(
        std::regex_match(r["end_time"], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:02\+03:00)")))
        << r["end_time"];
    const Row expected{
        {"event", "stop"},
        {"layer", "1"},
        {"material", "Ti,O2 \"a\""},
        {"density_g_cm3", "4.26"},
        {"z_factor", "0.4"},
        {"geometric_factor_pct", "95.5"},
        {"threshold_a", "1500"},
        {"thickness_start_a", "0.0"},
        {"thickness_end_a", "123.3"},
        {"rate_mean_a_per_s", "2.00"},
        {"rate_min_a_per_s", "1.00"},
        {"rate_max_a_per_s", "3.00"},
        {"run_time_s", "2"},
        {"layer_time_s", "2"},
        {"frequency_start_hz", "5900000.00"},
        {"frequency_end_hz", "5500000.00"},
        {"crystal_life_pct", "50.0"},
        {"stop_reason", k.reason},
        {"alert_pct", ""},
        {"log_full", "0"},
        {"port_lost", "0"},
        {"run_log_file", csv},
        {"program_file", ""},
        {"program_sha256", ""},
        {"program_changed", ""},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(r[name], value) << name;
    // The picture of the plots beside the run's file, and no marker left.
    const std::string base = csv.substr(0, csv.size() - 4);
    EXPECT_EQ(test::readFile(fresh.folder + "/" + base + ".png"), "picture 1");
    EXPECT_FALSE(std::filesystem::exists(fresh.folder + "/" + base + ".open"));
    EXPECT_TRUE(fresh.t.p.dialogs.notices.empty());
  }
}

TEST_F(Summary, TheFullLogAndALostPortAreMarkedOnTheRunsLine) {
  // Run 1: the port is lost and back before the run, nothing to mark.
  t.p.link.notify(SerialEvent::DeviceLost);
  t.p.link.notify(SerialEvent::DeviceBack);
  t.w.runButtonClicked();
  t.p.time.advance(1000);
  t.w.runButtonClicked();
  // Run 2: lost during the run, back before its stop; the run went on.
  t.w.runButtonClicked();
  t.p.time.advance(1000);
  t.p.link.notify(SerialEvent::DeviceLost);
  t.p.time.advance(1000);
  t.p.link.notify(SerialEvent::DeviceBack);
  EXPECT_EQ(t.s.RUNNING, 1);
  t.w.runButtonClicked();
  // Run 3: the run log in memory fills up during the run.
  t.w.runButtonClicked();
  t.p.time.advance(1000);
  t.s.TAKT_GO = kMaxSamples;
  t.p.time.advance(1000);
  EXPECT_EQ(t.s.RUNNING, 1);
  t.w.runButtonClicked();
  // Run 4: still full from the start.
  t.w.runButtonClicked();
  t.p.time.advance(1000);
  t.w.runButtonClicked();

  const auto r = rows();
  ASSERT_EQ(r.size(), 4U);
  const std::pair<const char*, const char*> flags[] = {
      {"0", "0"}, {"0", "1"}, {"1", "0"}, {"1", "0"}};
  for (std::size_t i = 0; i < r.size(); ++i) {
    SCOPED_TRACE(i);
    Row row = r[i];
    EXPECT_EQ(row["log_full"], flags[i].first);
    EXPECT_EQ(row["port_lost"], flags[i].second);
    EXPECT_EQ(row["stop_reason"], "button");
  }
}

TEST_F(Summary, TheProgramIsNamedByItsFileAndItsHashWithChangesFlagged) {
  const std::string path = dir.file("coat.vzr");
  t.p.fileDialogs.answers = {path};
  t.w.saveProgram();
  ASSERT_TRUE(t.p.dialogs.boxes.empty());
  const std::string hash = Sha256::hex(test::readFile(path));
  const auto run = [&] {
    t.w.runButtonClicked();
    t.p.time.advance(1000);
    t.w.runButtonClicked();
  };
  run();  // as saved
  // Typed into the threshold cell of row 1: the table changed since the save.
  t.w.cellEdited(CellColumn::tabporthic, 1, "1600", 4);
  t.w.cellLeft(CellColumn::tabporthic, 1);
  ASSERT_EQ(t.s.program.layer(1).THRESHOLD, 1600);
  run();
  t.p.fileDialogs.answers = {path};
  t.w.loadProgram();  // as loaded: the same file's bytes
  ASSERT_EQ(t.s.program.layer(1).THRESHOLD, 1500);
  t.s.FREQ = 5900000.0;
  run();
  // Changed during the run: the line tells the program as it was at the stop.
  t.w.runButtonClicked();
  t.s.program.layer(2).DENSITY = 3.0F;
  t.w.runButtonClicked();

  const auto r = rows();
  ASSERT_EQ(r.size(), 4U);
  const char* changed[] = {"0", "1", "0", "1"};
  for (std::size_t i = 0; i < r.size(); ++i) {
    SCOPED_TRACE(i);
    Row row = r[i];
    EXPECT_EQ(row["program_file"], path);
    EXPECT_EQ(row["program_sha256"], hash);
    EXPECT_EQ(row["program_changed"], changed[i]);
  }
  EXPECT_EQ(r[1].at("threshold_a"), "1600");
  EXPECT_EQ(r[2].at("threshold_a"), "1500");
}

TEST_F(Summary, AnAlertIsALineOfItsRunBetweenItsStartAndItsStop) {
  t.w.runButtonClicked();
  t.p.time.advance(1000);
  const AlertReport alert{t.p.time.now(), 1, "Ti,O2 \"a\"", 1500, 1230.5, 80};
  for (AlertObserver* o : t.w.context().alertObservers) o->alertRaised(alert);
  t.p.time.advance(1000);
  t.w.runButtonClicked();
  const auto r = rows();
  ASSERT_EQ(r.size(), 2U);
  Row a = r[0];
  Row stop = r[1];
  EXPECT_EQ(a["event"], "alert");
  EXPECT_EQ(a["alert_pct"], "80");
  EXPECT_EQ(a["thickness_end_a"], "1230.5");
  EXPECT_EQ(a["threshold_a"], "1500");
  EXPECT_EQ(a["material"], "Ti,O2 \"a\"");
  EXPECT_EQ(a["start_time"], stop["start_time"]);
  EXPECT_EQ(a["run_log_file"], stop["run_log_file"]);
  for (const char* none : {"stop_reason", "layer_time_s", "run_time_s", "log_full"})
    EXPECT_EQ(a[none], "") << none;
  EXPECT_TRUE(a["end_time"] < stop["end_time"]) << a["end_time"] << " " << stop["end_time"];
  EXPECT_EQ(stop["event"], "stop");
  EXPECT_EQ(pictures.taken, 1);  // pictures at stops only
}

TEST_F(Summary, AFailureIsToldOnceAndTheRunGoesOn) {
  pictures.failure = "no picture";
  t.w.runButtonClicked();
  t.p.time.advance(1000);
  t.w.runButtonClicked();
  t.w.runButtonClicked();
  t.w.runButtonClicked();
  t.w.runLog()->flush();
  t.w.runSummary()->tellFailure();
  ASSERT_EQ(t.p.dialogs.notices.size(), 1U);
  EXPECT_EQ(t.p.dialogs.notices[0].title, kRunSummaryFailedTitle);
  EXPECT_EQ(t.p.dialogs.notices[0].text,
            std::string(kRunSummaryFailedText) + "no picture" + std::string(kRunSummaryFailedEnd));
  // The lines were written all the same.
  EXPECT_EQ(rows().size(), 2U);
}

TEST_F(Summary, AStopsFailureIsToldWhenItHappensAndAtTheExitInABox) {
  namespace fs = std::filesystem;
  // runs.csv a folder: no line can be written.
  fs::create_directories(folder + "/runs.csv");
  threeSeconds();
  t.w.runButtonClicked();
  t.w.runLog()->flush();
  // The writer's thread hands the telling to the window: no run need start
  // for the operator to learn it.
  t.p.time.advance(100);
  ASSERT_EQ(t.p.dialogs.notices.size(), 1U);
  EXPECT_EQ(t.p.dialogs.notices[0].title, kRunSummaryFailedTitle);
  EXPECT_NE(t.p.dialogs.notices[0].text.find(joinPath(folder, "runs.csv")), std::string::npos);

  // The next start writes the line that waited; the episode is over.
  fs::remove(folder + "/runs.csv");
  t.w.runButtonClicked();
  t.p.time.advance(1500);
  t.w.runLog()->flush();
  ASSERT_EQ(rows().size(), 1U);
  // A run stopped by the exit whose line fails: the window goes next, so a
  // box tells it, not a notice.
  fs::rename(folder + "/runs.csv", folder + "/runs-aside.csv");
  fs::create_directories(folder + "/runs.csv");
  const auto notices = t.p.dialogs.notices.size();
  (void)t.w.exit(ExitRequest::Operator);
  // (The monitor never answered: start-up's no-response box is among them.)
  const auto told = std::count_if(t.p.dialogs.boxes.begin(), t.p.dialogs.boxes.end(),
                                  [](const auto& b) { return b.title == kRunSummaryFailedTitle; });
  EXPECT_EQ(told, 1);
  EXPECT_EQ(t.p.dialogs.notices.size(), notices);
}

}  // namespace
}  // namespace vzr
