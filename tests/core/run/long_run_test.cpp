// A run of more than 10000 seconds on the virtual clock, frames and all: the
// window polls ten times a second and a simulated crystal answers every poll
// while material goes down at 2 Å/s. It fills the whole run log, goes on past
// it, and starts a new layer with a new log. Meant for the sanitizer build as
// much as for the plain one: every sample, redraw and frame passes through
// the same code as on the line.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "app/main_window.h"
#include "base/number_text.h"
#include "link/frame.h"
#include "run/run_tick.h"
#include "support/fakes.h"

namespace vzr {
namespace {

constexpr double kRate = 2.0;  // Å/s

// The crystal: 6.1 MHz falling by 2 Hz a second. Above 6 MHz, with density
// 1, geometric factor 100 % and K = 1, every hertz is an ångström.
constexpr double kStartHz = 6100000.0;

// The count a monitor reports for the frequency after `seconds`, to the
// nearest count (one count is 0.24 Hz here).
std::uint32_t countAfter(double seconds) {
  return countForFrequency(kStartHz - kRate * seconds);
}

// A canvas that keeps only what tells a drawing fault: how much was drawn
// and whether any coordinate was not a number.
class CheckingCanvas : public Canvas {
 public:
  void clear() override { ++clears; }
  void setPenWidth(int) override {}
  void fillRect(float x1, float y1, float x2, float y2, Rgb) override { take(x1, y1, x2, y2); }
  void line(float x1, float y1, float x2, float y2, Rgb) override { take(x1, y1, x2, y2); }
  void point(float x, float y, Rgb) override { take(x, y, x, y); }
  long clears = 0;
  long ops = 0;
  long notANumber = 0;

 private:
  void take(float x1, float y1, float x2, float y2) {
    ++ops;
    for (float v : {x1, y1, x2, y2}) notANumber += std::isnan(v);
  }
};

struct LongRun : ::testing::Test {
  test::FakePlatform p;
  CheckingCanvas pic1, pic2;
  MainWindow w{p.state,
               {p.link, p.time, p.time, p.dialogs, p.files, pic1, pic2, p.fileDialogs, &p.popup}};
  ProgramState& s = p.state;
  const MainControls& c = w.controls();
  std::size_t answered = 0;

  LongRun() {
    w.startUp();
    s.KCAL = 1.0F;
    s.program.NLAYER = s.program.LAYER_COUNT = 2;
    for (int k = 1; k <= 2; ++k) {
      LayerRecord& l = s.program.layer(k);
      l.THRESHOLD = 30000;
      l.DENSITY = 1.0F;
      l.KGF = 100.0F;
    }
    w.showTab();
  }

  // Runs the clock for `ms`, the monitor answering each poll at once with
  // the crystal's frame for that moment.
  void deposit(std::int64_t ms) {
    for (std::int64_t t = 0; t < ms; t += 100) {
      p.time.advance(100);
      for (; answered < p.link.writes.size(); ++answered) {
        const auto frame =
            encodeFrame({kGenerationBit, countAfter(double(p.time.nowMs()) / 1000.0)});
        p.link.receive({frame.begin(), frame.end()});
      }
      // The fake link keeps every request; only the count matters here.
      if (p.link.writes.size() > 1000) {
        p.link.writes.clear();
        answered = 0;
      }
    }
  }
};

TEST_F(LongRun, TenThousandSecondsFillTheLogAndTheRunGoesOnPastIt) {
  deposit(1000);
  ASSERT_EQ(s.GENERATION, kTrue);
  w.runButtonClicked();
  ASSERT_EQ(s.RUNNING, 1);
  const std::int64_t started = p.time.nowMs();

  deposit(10'000'000);
  EXPECT_EQ(s.TAKT_GO, kMaxSamples);
  // Sample i is the thickness at second i - 1 of the run, within the
  // resolution of one count (0.24 Å) and the rounding to whole Å.
  for (int i : {1, 2, 300, 301, 5000, 9999, 10000}) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(s.THICK_LOG[static_cast<std::size_t>(i)], kRate * (i - 1), 1.5);
    // The rate is the growth over four frames divided by their 0.4 s; each
    // end is within half a count (0.12 Å), so the rate within 0.24 / 0.4 Å/s.
    // The first sample is taken before the run's first frame, at rate 0.
    if (i >= 2) {
      EXPECT_NEAR(s.RATE_LOG[static_cast<std::size_t>(i)], kRate, 0.6 + 1e-6);
    }
  }
  EXPECT_EQ(s.SCALE_TIME, 34);  // 10000 s on axes of 300 s, widened as it went
  EXPECT_EQ(c.Text13.text, "170");
  EXPECT_EQ(pic1.notANumber + pic2.notANumber, 0);
  EXPECT_GT(pic1.clears, 30);  // redrawn at every widening
  ASSERT_EQ(p.dialogs.notices.size(), 1U);
  EXPECT_EQ(p.dialogs.notices[0].text, kLogFullText);

  // Past the log: the live displays follow the crystal, nothing more is logged.
  const long opsBefore = pic1.ops;
  deposit(200'000);
  EXPECT_EQ(s.TAKT_GO, kMaxSamples);
  EXPECT_EQ(pic1.ops, opsBefore);
  const double seconds = double(p.time.nowMs() - started) / 1000.0;
  EXPECT_NEAR(s.THICKNESS, kRate * seconds, 1.0);
  EXPECT_EQ(c.Text16.text, floorText(s.THICKNESS));
  EXPECT_EQ(c.tabthick[1].text, c.Text16.text);
  EXPECT_NEAR(double(wholeSeconds(s.T_ELAPSED)), seconds, 1.0);
  EXPECT_EQ(c.labtimego.text, minutesSecondsText(wholeSeconds(s.T_ELAPSED)));
  EXPECT_EQ(p.dialogs.notices.size(), 1U);
  EXPECT_TRUE(p.dialogs.boxes.empty());

  // The next layer starts a log of its own.
  w.runButtonClicked();
  ASSERT_EQ(s.RUNNING, 0);
  w.rowLabelPressed(2, MouseButton::Left);
  ASSERT_EQ(s.program.CUR_LAYER, 2);
  EXPECT_EQ(s.TAKT_GO, 0);
  w.runButtonClicked();
  deposit(60'000);
  EXPECT_GE(s.TAKT_GO, 60);
  EXPECT_LE(s.TAKT_GO, 61);
  // Started within a clock second, its first sample waits for the next one.
  EXPECT_GE(s.THICK_LOG[60], kRate * 59 - 1.5);
  EXPECT_LE(s.THICK_LOG[60], kRate * 60 + 1.5);
  EXPECT_NEAR(s.THICKNESS, kRate * 60, 1.0);
  EXPECT_EQ(pic1.notANumber + pic2.notANumber, 0);
  EXPECT_TRUE(p.dialogs.boxes.empty());
}

}  // namespace
}  // namespace vzr
