// What the run and the receive path tell their observers, and the additions
// wired to them through the main window: crystal life, run log files.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/extras_settings.h"
#include "base/number_text.h"
#include "link/frame.h"
#include "runlog/run_log_format.h"
#include "support/frames.h"
#include "support/run_window.h"

namespace vzr {
namespace {

using test::frameAt;

struct Recorder : FrameObserver, RunObserver {
  std::vector<FrameReport> frames;
  std::vector<RunStartReport> starts;
  std::vector<RunSampleReport> seconds;
  int stops = 0;
  void frameDecoded(const FrameReport& f) override { frames.push_back(f); }
  void runStarted(const RunStartReport& r) override { starts.push_back(r); }
  void secondTaken(const RunSampleReport& r) override { seconds.push_back(r); }
  void runStopped(const RunStopReport& r) override {
    ++stops;
    stopReports.push_back(r);
  }
  std::vector<RunStopReport> stopReports;
};

struct Observed : ::testing::Test {
  test::RunWindow t;
  Recorder rec;
  void SetUp() override {
    t.w.context().frameObservers.push_back(&rec);
    t.w.context().runObservers.push_back(&rec);
  }
};

TEST_F(Observed, EachFrameIsToldAfterTheStateHasIt) {
  t.s.program.layer(1).DENSITY = 1.0F;
  t.s.program.layer(1).KGF = 100.0F;
  t.p.link.rx() = {0x04, 0x00};  // a fragment is no frame
  t.p.link.notify(SerialEvent::DataReceived);
  EXPECT_TRUE(rec.frames.empty());
  t.p.link.rx().clear();
  t.p.link.receive(frameAt(5990000.0, false));
  ASSERT_EQ(rec.frames.size(), 1U);
  EXPECT_EQ(rec.frames[0].frequencyHz, t.s.FREQ);
  EXPECT_FALSE(rec.frames[0].oscillating);
  EXPECT_FALSE(rec.frames[0].running);
  EXPECT_EQ(rec.frames[0].layer, 1);

  t.w.runButtonClicked();
  t.p.link.receive(frameAt(5989000.0));
  ASSERT_EQ(rec.frames.size(), 2U);
  const FrameReport& f = rec.frames[1];
  EXPECT_TRUE(f.oscillating);
  EXPECT_TRUE(f.running);
  EXPECT_EQ(f.frequencyHz, t.s.FREQ);
  EXPECT_EQ(f.thicknessA, t.s.THICKNESS);
  EXPECT_GT(f.thicknessA, 1000.0);
  EXPECT_EQ(f.rateAps, t.s.RATE);
}

// What the current layer would need of the crystal, told with each frame
// outside a run. With K = 1, KGF 100 and density 1 the layer's thickness is
// (ref - f) (1 + ((6 MHz - f) / 6 MHz)^1.5): 31920 Å at f = 5040000 from
// ref = 5070000 (30000 * 1.064).
TEST_F(Observed, FramesOutsideARunTellWhatTheLayerWouldNeed) {
  LayerRecord& layer = t.s.program.layer(1);
  layer.DENSITY = 1.0F;
  layer.KGF = 100.0F;
  layer.THRESHOLD = 31920;
  t.s.KCAL = 1.0F;
  t.p.link.receive(frameAt(5070000.0));  // from zero: counted from this frame
  ASSERT_TRUE(rec.frames.back().startNeeds);
  EXPECT_EQ(rec.frames.back().startNeeds->toGoA, 31920.0);
  // The frame's count is within 0.1 Hz of 5070000 Hz, and so is the end.
  EXPECT_NEAR(rec.frames.back().startNeeds->thresholdHz, 5040000.0, 0.2);

  // Going on from the 15937.588 Å it reached, counted from this frame:
  // (5055000 - f) * (1 + ((6e6 - f) / 6e6)^1.5) = 15982.412 at f = 5039978.966.
  layer.STARTED = kTrue;
  layer.reachedA = 15937.588;
  t.p.link.receive(frameAt(5055000.0));
  ASSERT_TRUE(rec.frames.back().startNeeds);
  EXPECT_NEAR(rec.frames.back().startNeeds->toGoA, 15982.412, 1e-9);
  EXPECT_NEAR(rec.frames.back().startNeeds->thresholdHz, 5039978.966, 0.2);

  layer.reachedA = 31920.0;  // at the threshold already
  t.p.link.receive(frameAt(5030000.0));
  EXPECT_FALSE(rec.frames.back().startNeeds);
  layer.reachedA = 15937.588;
  t.p.link.receive(frameAt(5055000.0));
  t.w.runButtonClicked();
  t.p.link.receive(frameAt(5055000.0));
  EXPECT_TRUE(rec.frames.back().running);
  EXPECT_FALSE(rec.frames.back().startNeeds);
}

TEST_F(Observed, StartsSecondsAndStopsOfTheRun) {
  t.s.program.layer(1).MATERIAL = "SiO2";
  t.p.time.advance(400);
  t.w.runButtonClicked();
  ASSERT_EQ(rec.starts.size(), 1U);
  EXPECT_EQ(rec.starts[0].wallDays, t.s.T_START);
  EXPECT_EQ(rec.starts[0].layer, 1);
  EXPECT_EQ(rec.starts[0].material, "SiO2");
  EXPECT_TRUE(rec.starts[0].fresh);
  EXPECT_EQ(rec.starts[0].elapsedSeconds, 0);

  // Ticks every 50 ms: one second is told per clock second, with the sample.
  t.s.THICKNESS = 12.25;
  t.s.RATE = 1.5;
  t.p.time.advance(2500);  // to 2900 ms: the seconds 0, 1 and 2 of the run
  ASSERT_EQ(rec.seconds.size(), 3U);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rec.seconds[i].elapsedSeconds, std::int64_t(i));
    EXPECT_EQ(rec.seconds[i].material, "SiO2");
    EXPECT_EQ(rec.seconds[i].thicknessA, 12.25);
    EXPECT_EQ(rec.seconds[i].rateAps, 1.5);
    EXPECT_EQ(rec.seconds[i].frequencyHz, t.s.FREQ);
  }
  EXPECT_EQ(rec.seconds[2].wallDays, t.s.T_NOW);
  t.w.runButtonClicked();
  EXPECT_EQ(rec.stops, 1);

  // Started again on the same layer: it goes on, it does not start afresh.
  t.p.time.advance(1000);
  t.w.runButtonClicked();
  ASSERT_EQ(rec.starts.size(), 2U);
  EXPECT_FALSE(rec.starts[1].fresh);
  EXPECT_EQ(rec.starts[1].elapsedSeconds, 2);

  // A refused press tells nothing.
  t.w.runButtonClicked();
  ASSERT_EQ(rec.stops, 2);
  t.s.program.layer(1).THRESHOLD = 0;
  t.w.runButtonClicked();
  EXPECT_EQ(rec.stops, 2);
  EXPECT_EQ(rec.starts.size(), 2U);
}

TEST_F(Observed, SecondsTellTheOscillationAndHowOldTheLastFrameIs) {
  t.s.program.layer(1).DENSITY = 1.0F;
  t.s.program.layer(1).KGF = 100.0F;
  t.w.runButtonClicked();  // at 0 ms; ticks every 50 ms from here
  t.p.time.advance(300);   // second 0 at 50 ms: no frame yet
  t.p.link.receive(frameAt(5990000.0));
  t.p.time.advance(700);   // second 1 at 1000 ms
  t.p.time.advance(1000);  // second 2: silent since 300 ms, the watchdog is due at 2300
  t.p.time.advance(1000);  // second 3: the watchdog has cleared the oscillation
  t.p.time.advance(500);
  t.p.link.receive(frameAt(5989990.0, false));  // the monitor is back, the crystal stopped
  t.p.time.advance(500);                        // second 4
  struct Expected {
    bool oscillating;
    std::optional<std::int64_t> ageMs;
  } expected[] = {{false, std::nullopt}, {true, 700}, {true, 1700}, {false, 2700}, {false, 500}};
  ASSERT_EQ(rec.seconds.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rec.seconds[i].elapsedSeconds, std::int64_t(i));
    EXPECT_EQ(rec.seconds[i].oscillating, expected[i].oscillating);
    EXPECT_EQ(rec.seconds[i].frameAgeMs, expected[i].ageMs);
  }
}

TEST_F(Observed, SecondsGoOnOnceTheLogInMemoryIsFull) {
  t.w.runButtonClicked();
  t.p.time.advance(50);
  t.s.TAKT_GO = kMaxSamples;
  const auto before = rec.seconds.size();
  t.p.time.advance(3000);
  EXPECT_EQ(rec.seconds.size(), before + 3);
  EXPECT_EQ(t.s.TAKT_GO, kMaxSamples);
  EXPECT_EQ(t.p.dialogs.notices.size(), 1U);  // the full log, told once
}

TEST(CrystalLifePercent, LiesBetweenTheEndOfLifeAndTheBlank) {
  const CrystalLifeSettings d;
  struct Case {
    double hz;
    double percent;
  } cases[] = {{6000000.0, 100.0}, {6100000.0, 100.0}, {5000000.0, 0.0},   {4900000.0, 0.0},
               {5734000.0, 73.4},  {5500000.0, 50.0},  {5000001.0, 0.0001}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hz);
    EXPECT_NEAR(crystalLifePercent(c.hz, d), c.percent, 1e-9);
  }
  EXPECT_NEAR(crystalLifePercent(5950000.0, {5990000.0, 5490000.0}), 92.0, 1e-9);
}

TEST(CrystalLifeTooltip, FollowsTheCrystalAndCountsTheLayersStartedOnIt) {
  test::RunWindow t;
  const Control& label = t.c.labfreq;
  // Without the data folder's history (the additions not set up) it starts from nothing.
  EXPECT_EQ(label.tooltip,
            "Ресурс кварца: нет данных\nСлоёв на кварце с запуска программы: 0"
            "\nВсего на кварце: слоёв 0, нанесено 0 Å");
  t.p.link.receive(frameAt(5734000.0));
  EXPECT_EQ(label.tooltip,
            "Ресурс кварца: 73 %\nСлоёв на кварце с запуска программы: 0"
            "\nВсего на кварце: слоёв 0, нанесено 0 Å");
  // Not oscillating: the last life it showed, marked.
  t.p.link.receive(frameAt(5100000.0, false));
  EXPECT_EQ(label.tooltip,
            "Ресурс кварца: 73 % (нет генерации)\nСлоёв на кварце с запуска программы: 0"
            "\nВсего на кварце: слоёв 0, нанесено 0 Å");

  t.p.link.receive(frameAt(5733000.0));
  t.w.runButtonClicked();  // layer 1 from zero
  t.w.runButtonClicked();
  t.w.runButtonClicked();  // layer 1 goes on: not another layer
  t.w.runButtonClicked();
  t.s.program.CUR_LAYER = 2;
  t.w.runButtonClicked();  // layer 2 from zero
  EXPECT_EQ(label.tooltip,
            "Ресурс кварца: 73 %\nСлоёв на кварце с запуска программы: 2"
            "\nВсего на кварце: слоёв 2, нанесено 0 Å");
  // The tooltip is the label's only change: its text is still the frequency.
  EXPECT_EQ(label.text, patternText(t.s.FREQ, 9, 2));
}

TEST(ObservedStop, EveryEndOfARunIsToldWithItsReason) {
  struct Case {
    const char* name;
    std::function<void(test::RunWindow&)> end;
    StopReason reason;
  } cases[] = {
      {"the run button", [](test::RunWindow& t) { t.w.runButtonClicked(); }, StopReason::Button},
      {"the exit", [](test::RunWindow& t) { (void)t.w.exit(ExitRequest::Operator); },
       StopReason::Exit},
      {"a signal", [](test::RunWindow& t) { (void)t.w.exit(ExitRequest::Signal); },
       StopReason::Signal},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    test::RunWindow t;
    Recorder rec;
    t.w.context().runObservers.push_back(&rec);
    t.w.runButtonClicked();
    t.p.time.advance(3000);
    k.end(t);
    EXPECT_EQ(t.s.RUNNING, 0);
    ASSERT_EQ(rec.stopReports.size(), 1U);
    EXPECT_EQ(rec.stopReports[0].reason, k.reason);
    EXPECT_EQ(rec.stopReports[0].elapsedSeconds, 3);
    EXPECT_EQ(rec.stopReports[0].wallDays, t.p.time.now());
  }
  // An exit with no run going tells no stop.
  test::RunWindow idle;
  Recorder rec;
  idle.w.context().runObservers.push_back(&rec);
  (void)idle.w.exit(ExitRequest::Operator);
  EXPECT_TRUE(rec.stopReports.empty());
}

}  // namespace
}  // namespace vzr
