#include "run/run_tick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "run/samples.h"
#include "support/run_window.h"

namespace vzr {
namespace {

using Op = test::RecordingCanvas::Op;

// A run on layer 1 (threshold 1000 Å, rate scale 5 Å/s) started at 0 ms on the
// virtual clock, a whole second. Its ticks come at 50, 100, ... ms; the first
// logs sample 1 at once, and sample n follows at n - 1 seconds.
struct Clocked {
  test::RunWindow t;
  ProgramState& s = t.s;
  const MainControls& c = t.c;
  test::RecordingCanvas& pic1 = t.p.pic1;
  test::RecordingCanvas& pic2 = t.p.pic2;

  void start() {
    t.w.runButtonClicked();
    ASSERT_EQ(s.RUNNING, 1);
  }
  void stop() {
    t.w.runButtonClicked();
    ASSERT_EQ(s.RUNNING, 0);
  }
  // Runs the virtual clock to `ms` after the start of the test.
  void until(std::int64_t ms) { t.p.time.advance(ms - t.p.time.nowMs()); }
  void forgetDrawing() {
    for (test::RecordingCanvas* pic : {&pic1, &pic2}) {
      pic->calls.clear();
      pic->ops.clear();
    }
  }
  static int redraws(const test::RecordingCanvas& pic) {
    return static_cast<int>(std::count(pic.calls.begin(), pic.calls.end(), "clear"));
  }
};

struct Tick : ::testing::Test, Clocked {};

TEST_F(Tick, FirstSampleOfAnEmptyLogRedrawsAndStartsFromEntryZero) {
  forgetDrawing();
  start();
  // As the run's frames left them.
  s.THICKNESS = 500.0;  // half the threshold: y 1440
  s.RATE = 2.5;         // half the rate scale: y 1800
  until(50);

  EXPECT_EQ(s.TAKT_GO, 1);
  EXPECT_EQ(c.Text13.text, "5");
  EXPECT_EQ(c.labtimego.text, "00:00");
  EXPECT_EQ(s.SCALE_TIME, 1);
  EXPECT_EQ(s.SCALE_TIME1, 1);
  EXPECT_EQ(s.THICK_LOG[1], 500);
  EXPECT_EQ(s.RATE_LOG[1], 2.5F);
  // SCALE_TIME1 starts at 0, so the program's first sample redraws both plots.
  EXPECT_EQ(redraws(pic1), 1);
  EXPECT_EQ(redraws(pic2), 1);

  // Then sample 1 at x 16: its connectors reach the never-written entry 0, at the bottom.
  ASSERT_GE(pic1.ops.size(), 2U);
  ASSERT_GE(pic2.ops.size(), 2U);
  const Op& tp = pic1.ops[pic1.ops.size() - 2];
  const Op& tl = pic1.ops.back();
  EXPECT_EQ(tp.kind, 'p');
  EXPECT_EQ(tp.x1, 16.0F);
  EXPECT_EQ(tp.y1, 1440.0F);
  EXPECT_EQ(tp.width, 2);
  EXPECT_EQ(tl.kind, 'l');
  EXPECT_EQ(tl.y1, 1440.0F);
  EXPECT_EQ(tl.y2, 2400.0F);
  EXPECT_EQ(tl.colour, (Rgb{250, 250, 0}));
  const Op& rp = pic2.ops[pic2.ops.size() - 2];
  const Op& rl = pic2.ops.back();
  EXPECT_EQ(rp.kind, 'p');
  EXPECT_EQ(rp.y1, 1800.0F);
  EXPECT_EQ(rl.kind, 'l');
  EXPECT_EQ(rl.x1, 16.0F);
  EXPECT_EQ(rl.y1, 2400.0F);
  EXPECT_EQ(rl.y2, 1800.0F);
  EXPECT_EQ(rl.width, 2);
}

TEST_F(Tick, TheRateConnectorEndsAtTheLiveRateNotItsSingle) {
  start();
  until(50);
  // 10 + 1e-9 Å/s is 10 as a single: the logged point lies exactly on the top
  // edge (y 0), the live value 2.4e-7 units above it.
  s.RATE = 10.0 + 1e-9;
  until(1000);
  ASSERT_EQ(s.TAKT_GO, 2);
  EXPECT_EQ(s.RATE_LOG[2], 10.0F);
  const Op& point = pic2.ops[pic2.ops.size() - 2];
  const Op& connector = pic2.ops.back();
  EXPECT_EQ(point.y1, 0.0F);
  EXPECT_EQ(connector.y2, static_cast<float>(2400.0 - 1200.0 * (10.0 + 1e-9) / 5.0));
  EXPECT_LT(connector.y2, 0.0F);
}

TEST_F(Tick, WithinOneSecondTheTickComesOnceJustBeforeTheNext) {
  start();
  until(1020);
  ASSERT_EQ(s.TAKT_GO, 2);
  forgetDrawing();
  // Second 1 was found at 1000 ms by the tick after the one at 950 ms, so
  // second 2 cannot begin before 1950 ms: the ticks up to there are left
  // out, and the one at 1950 ms only rewrites the elapsed time.
  std::vector<std::int64_t> ticks;
  for (int i = 0; i < 19; ++i) {
    t.w.context().c.labtimego.text = "marked";
    t.p.time.advance(50);  // up to 1970 ms, still second 1
    if (c.labtimego.text != "marked") {
      EXPECT_EQ(c.labtimego.text, "00:01");
      ticks.push_back(t.p.time.nowMs());
    }
  }
  EXPECT_EQ(ticks, std::vector<std::int64_t>{1970});  // the step that held 1950 ms
  EXPECT_EQ(s.TAKT_GO, 2);
  EXPECT_TRUE(pic1.ops.empty());
  EXPECT_TRUE(pic2.ops.empty());
  // Second 2 is found by the tick at 2000 ms, as every 50 ms would find it.
  t.p.time.advance(30);
  EXPECT_EQ(s.TAKT_GO, 3);
  EXPECT_EQ(c.labtimego.text, "00:02");
}

TEST_F(Tick, Sample300WidensTheTimeAxisAndRedraws) {
  s.THICKNESS = 250.0;
  start();
  until(298'020);  // sample 299 at 298 s
  ASSERT_EQ(s.TAKT_GO, 299);
  EXPECT_EQ(c.Text13.text, "5");
  forgetDrawing();
  until(299'020);

  EXPECT_EQ(s.TAKT_GO, 300);
  EXPECT_EQ(s.SCALE_TIME, 2);
  EXPECT_EQ(s.SCALE_TIME1, 2);
  EXPECT_EQ(c.Text13.text, "10");
  EXPECT_EQ(redraws(pic1), 1);
  EXPECT_EQ(redraws(pic2), 1);
  // At half width: sample 2 at x 16, sample 300 at x 2400, drawn by the redraw
  // and once more by the tick.
  const auto pointsAt = [](const test::RecordingCanvas& pic, float x) {
    return std::count_if(pic.ops.begin(), pic.ops.end(),
                         [x](const Op& o) { return o.kind == 'p' && o.x1 == x; });
  };
  EXPECT_EQ(pointsAt(pic1, 16.0F), 1);
  EXPECT_EQ(pointsAt(pic1, 2400.0F), 2);
  EXPECT_EQ(pointsAt(pic2, 2400.0F), 2);
  EXPECT_EQ(pic1.ops.back().x1, 2400.0F);

  forgetDrawing();
  until(300'020);  // sample 301: no scale change, no redraw
  EXPECT_EQ(redraws(pic1), 0);
  EXPECT_EQ(pic1.ops.size(), 2U);
}

TEST_F(Tick, LoggedThicknessIsRoundedHalfToEvenAndHeldAtMinusFour) {
  struct Case {
    double thickness;
    std::int32_t logged;
  } cases[] = {
      {-10.6, -4},
      {2.5, 2},
      {3.5, 4},
      {-3.5, -4},
      {-4.5, -4},
      {-4.6, -4},
      {0.5, 0},
      {-0.5, 0},
      {1234.5, 1234},
      {99.49, 99},
      {1e12, std::numeric_limits<std::int32_t>::max()},
  };
  start();
  until(50);
  std::int64_t ms = 50;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.thickness);
    s.THICKNESS = k.thickness;
    s.RATE = k.thickness > 0 ? 0.1 : 0.0;
    ms += 1000;
    until(ms);
    EXPECT_EQ(s.THICK_LOG[std::size_t(s.TAKT_GO)], k.logged);
    EXPECT_EQ(s.RATE_LOG[std::size_t(s.TAKT_GO)], static_cast<float>(s.RATE));
  }
  EXPECT_EQ(s.TAKT_GO, 1 + static_cast<int>(std::size(cases)));
  EXPECT_EQ(s.THICK_LOG[0], 0);
  EXPECT_EQ(s.RATE_LOG[0], 0.0F);
}

TEST_F(Tick, ElapsedTimeShowsMinutesAndSecondsWithoutHours) {
  struct Case {
    std::int64_t ms;
    const char* shown;
  } cases[] = {
      {75'020, "01:15"},    {599'999, "09:59"},   {3'599'020, "59:59"},
      {3'600'020, "00:00"}, {3'675'020, "01:15"},
  };
  start();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.shown);
    until(k.ms);
    EXPECT_EQ(c.labtimego.text, k.shown);
  }
  EXPECT_EQ(s.TAKT_GO, 3676);
}

TEST_F(Tick, AStopAndANewStartContinueTheElapsedTimeAndTheLog) {
  // Stopped 80 samples in (elapsed 79 s), restarted at once or after a pause
  // that is not run time: 01:20 shows at the first tick, with sample 81.
  for (std::int64_t pause : {0, 30'000}) {
    SCOPED_TRACE(pause);
    Clocked fresh;
    fresh.t.s.FREQ = 5999000.0;
    fresh.start();
    fresh.until(79'999);
    ASSERT_EQ(fresh.s.TAKT_GO, 80);
    ASSERT_EQ(fresh.c.labtimego.text, "01:19");
    fresh.stop();
    fresh.until(79'999 + pause);
    fresh.t.s.FREQ = 5998000.0;
    fresh.start();
    fresh.until(79'999 + pause + 50);
    EXPECT_EQ(fresh.c.labtimego.text, "01:20");
    EXPECT_EQ(fresh.s.TAKT_GO, 81);
    fresh.until(79'999 + pause + 1'050);
    EXPECT_EQ(fresh.c.labtimego.text, "01:21");
    EXPECT_EQ(fresh.s.TAKT_GO, 82);
  }
}

TEST_F(Tick, ClearingTheLogStartsTheNextRunFromSampleOne) {
  start();
  until(450'020);
  ASSERT_EQ(s.TAKT_GO, 451);
  ASSERT_EQ(s.SCALE_TIME1, 2);
  stop();
  clearRunLog(t.w.context());
  EXPECT_EQ(s.TAKT_GO, 0);
  EXPECT_EQ(s.T_ACCUM, 0.0);

  until(455'500);
  start();
  forgetDrawing();
  until(455'550);
  EXPECT_EQ(s.TAKT_GO, 1);
  EXPECT_EQ(c.labtimego.text, "00:00");
  EXPECT_EQ(c.Text13.text, "5");
  // The axis narrows back to 5 minutes, which redraws.
  EXPECT_EQ(redraws(pic1), 1);
  until(457'550);
  EXPECT_EQ(s.TAKT_GO, 3);
  EXPECT_EQ(c.labtimego.text, "00:02");
}

TEST_F(Tick, ARunCountsFromTheStoredTimeHoweverItWasCleared) {
  start();
  until(80'020);
  stop();
  // Cleared field by field rather than through clearRunLog: the last elapsed
  // time is not the run's to come back to, nor a set clock.
  s.TAKT_GO = 0;
  s.T_ACCUM = 0.0;
  start();  // in the second of the last tick: the first sample comes at 81 s
  until(81'020);
  EXPECT_EQ(c.labtimego.text, "00:01");
  EXPECT_EQ(s.TAKT_GO, 1);
}

TEST_F(Tick, AFullLogKeepsTheRunAndTellsTheOperatorOnce) {
  start();
  // A whole log of 10000 seconds at one thickness per 100 s, the drawing
  // forgotten as it goes so that the recording stays small.
  for (std::int64_t chunk = 0; chunk < 101; ++chunk) {
    s.THICKNESS = static_cast<double>(chunk);
    until(chunk * 100'000 + 99'990);
    forgetDrawing();
    t.p.link.writes.clear();
  }
  ASSERT_EQ(t.p.time.nowMs(), 10'099'990);
  EXPECT_EQ(s.TAKT_GO, kMaxSamples);
  EXPECT_EQ(s.THICK_LOG[1], 0);
  EXPECT_EQ(s.THICK_LOG[101], 1);     // second 100
  EXPECT_EQ(s.THICK_LOG[10000], 99);  // second 9999
  EXPECT_EQ(s.SCALE_TIME, 34);
  EXPECT_EQ(c.Text13.text, "170");

  // Told once, without a modal box; nothing more is logged or drawn.
  ASSERT_EQ(t.p.dialogs.notices.size(), 1U);
  EXPECT_EQ(t.p.dialogs.notices[0].text, kLogFullText);
  EXPECT_EQ(t.p.dialogs.notices[0].title, kLogFullTitle);
  for (const auto& box : t.p.dialogs.boxes) EXPECT_NE(box.text, kLogFullText);
  until(10'200'000);
  EXPECT_EQ(s.TAKT_GO, kMaxSamples);
  EXPECT_TRUE(pic1.ops.empty());
  EXPECT_TRUE(pic2.ops.empty());
  EXPECT_EQ(t.p.dialogs.notices.size(), 1U);

  // The run and its live displays go on.
  EXPECT_EQ(s.RUNNING, 1);
  EXPECT_EQ(c.labtimego.text, "50:00");  // 10200 s
  s.FREQ_REF = 6000000.0;
  t.p.link.receive({0x04, 0x90, 0x24, 0x42});  // about 5999.93 kHz
  EXPECT_NE(c.Text16.text, "");
  EXPECT_EQ(c.Text16.text, c.tabthick[1].text);
  EXPECT_EQ(c.labdeprate.text.size(), 4U);

  // A new start on the full log does not tell again; clearing the log does.
  stop();
  start();
  until(10'210'000);
  EXPECT_EQ(t.p.dialogs.notices.size(), 1U);
  stop();
  clearRunLog(t.w.context());
  start();  // in the second of the last tick: the first sample waits for the next
  until(10'212'000);
  EXPECT_EQ(s.TAKT_GO, 2);
  s.TAKT_GO = kMaxSamples;
  until(10'214'000);
  EXPECT_EQ(s.TAKT_GO, kMaxSamples);
  EXPECT_EQ(t.p.dialogs.notices.size(), 2U);
}

TEST_F(Tick, ASetClockNeitherTurnsTheElapsedTimeBackNorSkipsTheLog) {
  // Ten seconds into the run (11 samples, 00:10 at 10.5 s) the system time is
  // set; five more seconds pass on the timers.
  struct Case {
    const char* name;
    std::int64_t stepMs;
    const char* shown;
    std::int32_t samples;
  } cases[] = {
      {"back an hour (daylight saving ends)", -3'600'000, "00:15", 16},
      {"forward an hour (daylight saving begins)", 3'600'000, "00:15", 16},
      {"back one second", -1000, "00:15", 16},
      {"back less than a second", -400, "00:15", 16},
      {"forward a minute", 60'000, "00:15", 16},
      {"back a day", -86'400'000, "00:15", 16},
      // Up to kLongestTickGapSeconds forwards is run time, as after a stalled loop.
      {"forward five seconds", 5'000, "00:20", 17},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Clocked fresh;
    fresh.start();
    fresh.until(10'500);
    ASSERT_EQ(fresh.s.TAKT_GO, 11);
    ASSERT_EQ(fresh.c.labtimego.text, "00:10");
    fresh.t.p.time.setWallClock(k.stepMs);
    std::int64_t last = wholeSeconds(fresh.s.T_ELAPSED);
    std::int32_t samples = fresh.s.TAKT_GO;
    for (int i = 0; i < 100; ++i) {
      fresh.t.p.time.advance(50);
      const std::int64_t now = wholeSeconds(fresh.s.T_ELAPSED);
      EXPECT_GE(now, last);
      EXPECT_LE(fresh.s.TAKT_GO - samples, 1);
      last = now;
      samples = fresh.s.TAKT_GO;
    }
    EXPECT_EQ(fresh.c.labtimego.text, k.shown);
    EXPECT_EQ(fresh.s.TAKT_GO, k.samples);
  }
}

TEST_F(Tick, AClockSetWhileStoppedDoesNotReachTheStoredTime) {
  start();
  until(10'500);
  stop();
  ASSERT_EQ(wholeSeconds(s.T_ACCUM), 10);
  t.p.time.setWallClock(-3'600'000);
  until(20'000);
  start();
  until(25'020);
  EXPECT_EQ(c.labtimego.text, "00:15");
  EXPECT_EQ(wholeSeconds(s.T_ELAPSED), 15);
}

}  // namespace
}  // namespace vzr
