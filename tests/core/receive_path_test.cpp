/*
 * Feeds frames of a status byte and a 24-bit count through a fake serial link, and checks what the
 * receive path leaves in the program state, the window's controls and the timers. The tests choose
 * a count, take its frequency from frequencyFromCount and set the reference a known distance from
 * it, which fixes the expected thickness. Time moves only when a test advances the fake clock.
 */
#include "link/receive_path.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/main_window.h"
#include "link/frame.h"
#include "support/fakes.h"

namespace vzr {
namespace {

using test::FakePlatform;

// A window that has been created but not started, with the link open.
struct Receive : ::testing::Test {
  FakePlatform p;
  // Built from p, so p must be declared first; s and c below are references into these two.
  MainWindow w{p.state, p.services()};
  ProgramState& s = p.state;
  const MainControls& c = w.controls();

  Receive() {
    s.program.CUR_LAYER = 1;
    p.link.setPortNumber(1);
    // EXPECT and not ASSERT, which returns from the function and cannot be used in a constructor.
    EXPECT_TRUE(p.link.open().ok());
  }
  // The count goes out high byte first: 1000 is sent as 00 03 E8.
  void frame(std::uint8_t status, std::uint32_t count) {
    p.link.receive(
        {status, std::uint8_t(count >> 16), std::uint8_t(count >> 8), std::uint8_t(count)});
  }
  void runOn(int layer, float density, float kgf, float kcal, double freqRef) {
    s.RUNNING = 1;
    s.program.CUR_LAYER = static_cast<std::int16_t>(layer);
    s.program.layer(layer).DENSITY = density;
    s.program.layer(layer).KGF = kgf;
    s.KCAL = kcal;
    s.FREQ_REF = freqRef;
  }
};

// The divisor is 2^24 plus the count, so a larger count means a lower frequency, and the two ends
// bound the range at about 9.38 and 4.69 MHz.
TEST_F(Receive, FrequencyFromTheCountEnds) {
  frame(0x04, 0);
  // 49996000 / 16777216 * 3147109 = 9378365.372...
  EXPECT_NEAR(s.FREQ, 9378365.3720, 1e-3);
  EXPECT_EQ(c.labfreq.text, "009378365.37");
  EXPECT_EQ(s.GENERATION, kTrue);
  EXPECT_EQ(c.gener.background, colours::kSystemMenu);

  frame(0x04, 0xFFFFFF);
  // 49996000 / 33554431 * 3147109 = 4689182.8255...
  EXPECT_NEAR(s.FREQ, 4689182.8255, 1e-3);
  EXPECT_EQ(c.labfreq.text, "004689182.83");
}

TEST_F(Receive, StatusWithoutTheOscillationBitStartsBlinking) {
  // The oscillation bit is 0x04, and 0xFB has every bit but that one.
  for (std::uint8_t status : {0x00, 0xFB}) {
    SCOPED_TRACE(int(status));
    // Stopped first, so that the second pass shows its own frame starting the timer.
    w.context().timers.Timer2->stop();
    frame(status, 1000);
    EXPECT_EQ(s.GENERATION, kFalse);
    EXPECT_TRUE(w.context().timers.Timer2->isActive());
    EXPECT_EQ(s.STATUS_BYTE, status);
  }
  frame(0x04, 1000);
  EXPECT_FALSE(w.context().timers.Timer2->isActive());
}

TEST_F(Receive, IdleFramesLeaveRunValuesAlone) {
  s.THICKNESS = 12.0;
  s.RATE = 3.0;
  frame(0x04, 5000);
  EXPECT_EQ(s.THICKNESS, 12.0);
  EXPECT_EQ(s.RATE, 3.0);
  EXPECT_EQ(c.labdeprate.text, "");
  EXPECT_EQ(c.Text16.text, "");
}

TEST_F(Receive, ThicknessWithoutNonlinearityAboveSixMegahertz) {
  // count 0 gives 9.378 MHz, above 6 MHz: only the density term counts.
  const double f = frequencyFromCount(0);
  // KGF counts in hundredths: the factor is KGF / 100 * KCAL / DENSITY, here 1, so the thickness
  // equals the frequency shift.
  runOn(1, 1.0F, 100.0F, 1.0F, f + 1234.5);
  frame(0x04, 0);
  EXPECT_NEAR(s.DFREQ, 1234.5, 1e-6);
  EXPECT_NEAR(s.THICKNESS, 1234.5, 1e-6);  // g*K/rho = 1
  EXPECT_EQ(c.Text16.text, "1234");
  EXPECT_EQ(c.tabthick[1].text, "1234");

  // Single-precision quotient: 0.5 * 1.75 / 1.3 as float.
  runOn(1, 1.3F, 50.0F, 1.75F, f + 1000.0);
  frame(0x04, 0);
  // The factor is rounded to float before it is widened; worked out in double it would differ by
  // more than the comparison allows.
  const float q = (0.5F * 1.75F) / 1.3F;
  EXPECT_DOUBLE_EQ(s.THICKNESS, 1000.0 * static_cast<double>(q));
}

TEST_F(Receive, NonlinearityBelowSixMegahertzAndZeroKcal) {
  // count 16777215: f = 4689182.83, t = (6e6 - f)/6e6.
  const double f = frequencyFromCount(0xFFFFFF);
  const double t = (6000000.0 - f) / 6000000.0;
  runOn(1, 2.0F, 100.0F, 0.0F, f + 100.0);
  frame(0x04, 0xFFFFFF);
  // A KCAL of 0 takes the density term away and leaves the shift of 100 times t^1.5.
  EXPECT_NEAR(s.THICKNESS, 100.0 * std::pow(t, 1.5), 1e-9);
  EXPECT_NEAR(s.THICKNESS, 10.21142, 1e-4);  // t = 0.2184695, t^1.5 = 0.1021142
}

TEST_F(Receive, RateFromFiveFramesWithClipping) {
  const double f = frequencyFromCount(0);
  runOn(1, 1.0F, 100.0F, 1.0F, f);
  s.THICK_HIST = {};
  // Six steps for a history of five, so the 10 has dropped out by the end.
  const double steps[] = {10, 20, 30, 40, 50, 60};
  for (double d : steps) {
    s.FREQ_REF = f + d;
    frame(0x04, 0);
  }
  // History holds 20..60: rate = 60 - 20.
  EXPECT_NEAR(s.RATE, 40.0, 1e-9);
  EXPECT_EQ(c.labdeprate.text, "40.0");

  // The history is now 30, 40, 50, 60, 0, which makes a rate of -30.
  s.FREQ_REF = f;  // thickness falls to 0: negative rate shows 00.0
  frame(0x04, 0);
  EXPECT_EQ(c.labdeprate.text, "00.0");

  // 5000 against the oldest entry 40 is a jump of 4960.
  s.FREQ_REF = f + 5000;  // jump of more than 1000: 2.0
  frame(0x04, 0);
  EXPECT_EQ(s.RATE, 2.0);
  EXPECT_EQ(c.labdeprate.text, "02.0");
}

TEST_F(Receive, NegativeThicknessIsFlooredAndOtherPagesKeepTheirCells) {
  const double f = frequencyFromCount(0);
  // The shift of -0.5 gives a thickness of -0.5, which is shown as -1; cutting off the fraction
  // would show 0.
  runOn(9, 1.0F, 100.0F, 1.0F, f - 0.5);
  s.program.layer(9).THRESHOLD = 800;
  w.context().c.tabthick[1].text = "x";
  frame(0x04, 0);
  EXPECT_EQ(c.Text16.text, "-1");
  EXPECT_EQ(c.Text17.text, "800");
  EXPECT_EQ(c.tabthick[1].text, "x");  // layer 9 is not on page 0

  w.context().c.VSK.value = 1;  // page 1 shows layer 9 in row 1
  frame(0x04, 0);
  EXPECT_EQ(c.tabthick[1].text, "-1");
}

TEST_F(Receive, ZeroDensityShowsZeroNotANonNumber) {
  const double f = frequencyFromCount(0);
  // Dividing by the zero density would give infinity for the first value and 0 / 0 for the second.
  for (float kcal : {1.75F, 0.0F}) {
    SCOPED_TRACE(kcal);
    runOn(1, 0.0F, 100.0F, kcal, f + 500.0);
    frame(0x04, 0);
    EXPECT_EQ(s.THICKNESS, 0.0);
    EXPECT_EQ(c.Text16.text, "0");
    EXPECT_TRUE(std::isfinite(s.RATE));
  }
}

TEST_F(Receive, LongReadUsesFourBytesAndEmptiesTheBuffer) {
  // The first four bytes are the status 0x04 and count 0. The other five are not taken for a
  // second frame, though RXBUF keeps all nine.
  p.link.receive({0x04, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x12});
  EXPECT_EQ(c.labfreq.text, "009378365.37");
  EXPECT_EQ(s.GENERATION, kTrue);
  EXPECT_TRUE(p.link.rx().empty());
  EXPECT_EQ(s.RXBUF.size(), 9U);
}

TEST_F(Receive, ShortReadsAndOtherEventsChangeNothing) {
  frame(0x04, 0);
  const std::string shown = c.labfreq.text;
  // Serves as a telltale, since a frame that is handled stops this timer.
  w.context().timers.Timer12->start();
  p.link.rx() = {0x00, 0xFF, 0xFF};
  p.link.notify(kSerialDataReceived);
  // A complete frame this time, but announced by events other than received data. Its status 0x00
  // would clear GENERATION if it were read.
  p.link.rx() = {0x00, 0xFF, 0xFF, 0xFF};
  p.link.notify(1);
  p.link.notify(3);
  EXPECT_EQ(c.labfreq.text, shown);
  EXPECT_EQ(s.GENERATION, kTrue);
  EXPECT_TRUE(w.context().timers.Timer12->isActive());
}

TEST_F(Receive, EveryFrameStopsTheStartupTimerAndRestartsTheWatchdog) {
  auto& t = w.context().timers;
  t.Timer12->start();
  t.Timer1->start();
  p.time.advance(1900);
  frame(0x04, 0);
  EXPECT_FALSE(t.Timer12->isActive());
  EXPECT_TRUE(t.Timer1->isActive());
  // Without the restart the watchdog would have run out by now; it does so between 1900 and 2100
  // ms after the last frame.
  p.time.advance(1900);  // 3800 ms since start, 1900 since the frame
  EXPECT_EQ(s.GENERATION, kTrue);
  p.time.advance(200);
  EXPECT_EQ(s.GENERATION, kFalse);
}

}  // namespace
}  // namespace vzr
