#include "endpoint/endpoint_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "endpoint/endpoint_tooltips.h"
#include "link/frame.h"
#include "support/frames.h"
#include "support/run_window.h"

namespace vzr {
namespace {

using test::frameAt;

using Opt = std::optional<double>;

void expectFigure(const Opt& got, const Opt& want, const char* name) {
  SCOPED_TRACE(name);
  ASSERT_EQ(got.has_value(), want.has_value());
  if (want) {
    EXPECT_NEAR(*got, *want, 1e-9);
  }
}

void expectFigures(const EndpointFigures& got, const EndpointFigures& want) {
  expectFigure(got.toGoA, want.toGoA, "to go");
  expectFigure(got.secondsAtRate, want.secondsAtRate, "at the rate");
  expectFigure(got.secondsAtMeanRate, want.secondsAtMeanRate, "at the mean rate");
  expectFigure(got.thicknessWhenShownA, want.thicknessWhenShownA, "when shown");
}

TEST(EndpointFigures, AgainstValuesWorkedOutByHand) {
  // A reading's age: 100 ms of poll, 6 bytes of 10 bits at 19200 baud
  // (3.125 ms) and 20 ms of drawing, 123.125 ms in all.
  struct Case {
    const char* what;
    EndpointInput in;
    EndpointFigures want;
  } cases[] = {
      {"rising, faster now than over the last 10 s",
       {true, 1000, 400.0, 5.0, 4.0},
       {600.0, 120.0, 150.0, 400.0 + 5.0 * 0.123125}},
      {"slowing down", {true, 1000, 900.0, 0.5, 2.0}, {100.0, 200.0, 50.0, 900.0 + 0.0615625}},
      {"flat", {true, 1000, 400.0, 0.0, 0.0}, {600.0, {}, {}, {}}},
      {"falling (the crystal warms)", {true, 1000, 400.0, -2.0, -0.5}, {600.0, {}, {}, {}}},
      {"flat now, rising over the 10 s", {true, 1000, 400.0, 0.0, 3.0}, {600.0, {}, 200.0, {}}},
      {"no mean yet (the run's first second)",
       {true, 1000, 400.0, 8.0, {}},
       {600.0, 75.0, {}, 400.0 + 0.985}},
      {"the threshold reached and passed",
       {true, 1000, 1012.5, 4.0, 4.0},
       {0.0, 0.0, 0.0, 1012.5 + 0.4925}},
      {"no threshold", {true, 0, 400.0, 5.0, 4.0}, {}},
      {"no run", {false, 1000, 400.0, 5.0, 4.0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectFigures(endpointFigures(c.in), c.want);
  }
}

TEST(EndpointFigures, TheMeanRateSpansTheLastTenSeconds) {
  std::deque<TimedThickness> recent;
  EXPECT_FALSE(meanRate(recent));
  // A frame every 100 ms: 2 Å/s for 5 s, then 4 Å/s.
  const auto thicknessAt = [](std::int64_t ms) {
    return ms <= 5000 ? 0.002 * double(ms) : 10.0 + 0.004 * double(ms - 5000);
  };
  const std::vector<std::pair<std::int64_t, Opt>> want = {
      {0, {}},       // one frame
      {900, {}},     // less than a second
      {1000, 2.0},   // 2 Å in 1 s
      {10000, 3.0},  // 0..10 s: 0 to 30 Å
      {12000, 3.4},  // 2..12 s: 4 to 38 Å
      {15000, 4.0},  // 5..15 s: all at 4 Å/s
      {60000, 4.0},
  };
  std::size_t next = 0;
  for (std::int64_t ms = 0; ms <= 60000; ms += 100) {
    noteRunThickness(recent, {ms, thicknessAt(ms)});
    if (next < want.size() && want[next].first == ms) {
      SCOPED_TRACE(ms);
      expectFigure(meanRate(recent), want[next].second, "mean rate");
      ++next;
    }
  }
  EXPECT_EQ(next, want.size());
  // What lies beyond 10 s is forgotten: 101 frames, 0..10 s of them.
  EXPECT_EQ(recent.size(), 101U);
  EXPECT_EQ(recent.front().ms, 50000);
}

TEST(EndpointFigures, AFloodOfFramesKeepsABoundedWindow) {
  std::deque<TimedThickness> recent;
  for (int i = 0; i < 5000; ++i) noteRunThickness(recent, {1000 + i / 100, 1.0 * i});
  EXPECT_EQ(recent.size(), kMostMeanRateFrames);
  EXPECT_EQ(recent.back().thicknessA, 4999.0);
}

TEST(EndpointTooltips, DurationsForTheOperator) {
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {
      {0.0, "0 с"},
      {0.2, "1 с"},
      {59.0, "59 с"},
      {59.5, "1 мин 00 с"},
      {100.0, "1 мин 40 с"},
      {3599.0, "59 мин 59 с"},
      {3599.5, "1 ч 00 мин"},
      {3661.0, "1 ч 02 мин"},
      {99.0 * 3600, "99 ч 00 мин"},
      {99.0 * 3600 + 1, "более 99 ч"},
      {INFINITY, "более 99 ч"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(durationText(c.seconds), c.text);
  }
}

TEST(EndpointTooltips, ALineForEachFigureThereIs) {
  EXPECT_EQ(endpointText({599.2, 120.0, 149.3, 400.6}),
            "До порога: 600 Å\n"
            "Время до порога при текущей скорости: 2 мин 00 с\n"
            "Время до порога при средней скорости за 10 с: 2 мин 30 с\n"
            "Толщина к показу нового отсчёта: 400 Å");
  EXPECT_EQ(endpointText({600.0, {}, 200.0, {}}),
            "До порога: 600 Å\nВремя до порога при средней скорости за 10 с: 3 мин 20 с");
  EXPECT_EQ(endpointText({0.0, 0.0, {}, 1000.4}),
            "До порога: 0 Å\nВремя до порога при текущей скорости: 0 с\n"
            "Толщина к показу нового отсчёта: 1000 Å");
  EXPECT_EQ(endpointText({}), "");
  // A frequency far off the layer's reference (a crystal changed under a
  // run) gives figures beyond any integer type.
  EXPECT_EQ(endpointText({2.5e20, 1e30, {}, {}}),
            "До порога: 250000000000000000000 Å\n"
            "Время до порога при текущей скорости: более 99 ч");
}

// The count-down goes while frames come; a run that has gone more than a
// second without one says how long instead, each second; the next frame
// brings the count-down back, and a stop the displays' own tooltips.
TEST(EndpointTooltips, AStaleCountDownGivesWayToTheSilence) {
  Control thickness;
  Control threshold;
  thickness.tooltip = "толщина";
  EndpointTooltips tips(thickness, threshold);
  FrameReport running;
  running.running = true;
  running.endpoint = {600.0, 120.0, {}, {}};
  const std::string countDown =
      "До порога: 600 Å\nВремя до порога при текущей скорости: 2 мин 00 с";
  const auto second = [](std::optional<std::int64_t> ageMs) {
    RunSampleReport r;
    r.frameAgeMs = ageMs;
    return r;
  };
  enum Kind { Frame, IdleFrame, Second, Stop };
  struct Step {
    const char* what;
    Kind kind;
    std::optional<std::int64_t> ageMs;
    std::string text;  // what both tooltips tell after the displays' own
  } steps[] = {
      {"a second of a run before any frame", Second, {}, ""},
      {"a frame of the run", Frame, {}, countDown},
      {"a second 0.9 s after it", Second, 900, countDown},
      {"just a second", Second, 1000, countDown},
      {"1.1 s", Second, 1100, "Нет отсчётов от прибора уже 1 с: время до порога неизвестно"},
      {"13 s, whole seconds", Second, 13999,
       "Нет отсчётов от прибора уже 13 с: время до порога неизвестно"},
      {"over two minutes", Second, 125400,
       "Нет отсчётов от прибора уже 2 мин 05 с: время до порога неизвестно"},
      {"the first frame after", Frame, {}, countDown},
      {"a second that finds it fresh", Second, 300, countDown},
      {"silent again", Second, 4200, "Нет отсчётов от прибора уже 4 с: время до порога неизвестно"},
      {"stopped", Stop, {}, ""},
      {"a frame after the stop", IdleFrame, {}, ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.kind == Frame) {
      tips.frameDecoded(running);
    } else if (s.kind == IdleFrame) {
      tips.frameDecoded({});
    } else if (s.kind == Second) {
      tips.secondTaken(second(s.ageMs));
    } else {
      tips.runStopped({});
    }
    EXPECT_EQ(thickness.tooltip, s.text.empty() ? "толщина" : "толщина\n" + s.text);
    EXPECT_EQ(threshold.tooltip, s.text);
  }
}

struct Recorder : FrameObserver {
  std::vector<FrameReport> frames;
  void frameDecoded(const FrameReport& f) override { frames.push_back(f); }
};

// A run on the virtual clock through the receive path: a frame every
// 100 ms, the crystal above 6 MHz on a layer whose thickness is the
// frequency's fall itself (density 1, geometric factor 100 %, K 1).
struct RunFrames : ::testing::Test {
  test::RunWindow t;
  Recorder rec;
  static constexpr double kStartHz = 7000000.0;
  void SetUp() override {
    t.w.context().frameObservers.push_back(&rec);
    LayerRecord& layer = t.s.program.layer(1);
    layer.DENSITY = 1.0F;
    layer.KGF = 100.0F;
    t.s.KCAL = 1.0F;
    t.p.link.receive(frameAt(kStartHz));
  }
  // `seconds` of frames falling by `hzPerSecond`.
  void frames(double seconds, double hzPerSecond, double& hz) {
    for (int i = 0; i < int(seconds * 10 + 0.5); ++i) {
      t.p.time.advance(100);
      hz -= hzPerSecond / 10;
      t.p.link.receive(frameAt(hz));
    }
  }
};

TEST_F(RunFrames, EveryFrameOfTheRunCarriesItsFiguresAndTheThresholdChangeIsFollowed) {
  t.w.runButtonClicked();
  double hz = kStartHz;
  frames(12.0, 20.0, hz);  // 20 Å/s for 12 s
  const FrameReport& f = rec.frames.back();
  ASSERT_TRUE(f.running);
  // The thickness is the fall from the start, within a count's resolution.
  EXPECT_NEAR(f.thicknessA, 240.0, 0.5);
  ASSERT_TRUE(f.endpoint.toGoA && f.endpoint.secondsAtRate && f.endpoint.secondsAtMeanRate &&
              f.endpoint.thicknessWhenShownA);
  EXPECT_DOUBLE_EQ(*f.endpoint.toGoA, 1000.0 - f.thicknessA);
  EXPECT_DOUBLE_EQ(*f.endpoint.secondsAtRate, (1000.0 - f.thicknessA) / f.rateAps);
  // About 760 Å at about 20 Å/s: the rate spans four frames only, so a
  // count's resolution moves it by a few per cent.
  EXPECT_NEAR(*f.endpoint.secondsAtRate, 38.0, 2.0);
  // The mean of the last 10 s against the frame 100 frames before.
  const FrameReport& tenBefore = rec.frames[rec.frames.size() - 101];
  EXPECT_EQ(f.steadyMs - tenBefore.steadyMs, 10000);
  const double mean = (f.thicknessA - tenBefore.thicknessA) / 10.0;
  EXPECT_NEAR(mean, 20.0, 0.1);
  EXPECT_DOUBLE_EQ(*f.endpoint.secondsAtMeanRate, (1000.0 - f.thicknessA) / mean);
  EXPECT_DOUBLE_EQ(*f.endpoint.thicknessWhenShownA, f.thicknessA + f.rateAps * 0.123125);

  // The threshold raised during the run: the next frame counts to it.
  t.s.program.layer(1).THRESHOLD = 2000;
  frames(0.1, 20.0, hz);
  EXPECT_DOUBLE_EQ(*rec.frames.back().endpoint.toGoA, 2000.0 - rec.frames.back().thicknessA);
  EXPECT_EQ(rec.frames.back().thresholdA, 2000);
  // The tooltips say it while the run goes on.
  EXPECT_EQ(t.c.Text16.tooltip, endpointText(rec.frames.back().endpoint));
  EXPECT_EQ(t.c.Text17.tooltip, t.c.Text16.tooltip);
  EXPECT_NE(t.c.Text17.tooltip.find("До порога: 17"), std::string::npos) << t.c.Text17.tooltip;

  // The deposition stops: the times go, the thickness to go stays.
  frames(1.0, 0.0, hz);
  EXPECT_TRUE(rec.frames.back().endpoint.toGoA);
  EXPECT_FALSE(rec.frames.back().endpoint.secondsAtRate);
  EXPECT_TRUE(rec.frames.back().endpoint.secondsAtMeanRate);  // the 10 s still rise
  EXPECT_FALSE(rec.frames.back().endpoint.thicknessWhenShownA);

  // Stopped: no figures, and no time to go in the tooltips.
  t.w.runButtonClicked();
  EXPECT_EQ(t.c.Text16.tooltip, "");
  EXPECT_EQ(t.c.Text17.tooltip, "");
  frames(0.1, 20.0, hz);
  expectFigures(rec.frames.back().endpoint, {});
  EXPECT_EQ(t.c.Text16.tooltip, "");
}

// The cable out mid-run: 13 s without a frame.
TEST_F(RunFrames, ASilentMonitorStopsTheCountDownUntilItsNextFrame) {
  t.w.runButtonClicked();
  double hz = kStartHz;
  frames(12.0, 20.0, hz);  // the last frame at 12.0 s, after that second's tick
  const std::string countDown = endpointText(rec.frames.back().endpoint);
  ASSERT_NE(countDown.find("Время до порога при текущей скорости"), std::string::npos);
  ASSERT_EQ(t.c.Text16.tooltip, countDown);
  t.p.time.advance(1000);  // the tick at 13.0 s: 1 s without a frame is not yet stale
  EXPECT_EQ(t.c.Text16.tooltip, countDown);
  t.p.time.advance(12000);
  EXPECT_EQ(t.c.Text16.tooltip, "Нет отсчётов от прибора уже 13 с: время до порога неизвестно");
  EXPECT_EQ(t.c.Text17.tooltip, t.c.Text16.tooltip);
  frames(0.1, 20.0, hz);
  EXPECT_EQ(t.c.Text16.tooltip, endpointText(rec.frames.back().endpoint));
  EXPECT_NE(t.c.Text16.tooltip.find("До порога"), std::string::npos);
  t.w.runButtonClicked();
  EXPECT_EQ(t.c.Text17.tooltip, "");
}

TEST_F(RunFrames, ARunStartedAgainTakesItsMeanFromItsOwnFrames) {
  t.w.runButtonClicked();
  double hz = kStartHz;
  frames(5.0, 50.0, hz);
  t.w.runButtonClicked();
  frames(20.0, 0.0, hz);  // stopped for 20 s
  t.w.runButtonClicked();
  frames(0.5, 10.0, hz);
  // Half a second into the new run: no mean yet (not the 50 Å/s of before,
  // nor a mean across the pause).
  EXPECT_FALSE(rec.frames.back().endpoint.secondsAtMeanRate);
  frames(1.0, 10.0, hz);
  const FrameReport& f = rec.frames.back();
  ASSERT_TRUE(f.endpoint.secondsAtMeanRate);
  // 1.5 s at 10 Å/s since the start: the mean is 10 Å/s.
  EXPECT_NEAR((1000.0 - f.thicknessA) / *f.endpoint.secondsAtMeanRate, 10.0, 0.5);
}

}  // namespace
}  // namespace vzr
