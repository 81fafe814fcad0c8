#include "link/receive_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "app/main_window.h"
#include "link/frame.h"
#include "support/fakes.h"

namespace vzr {
namespace {

using test::FakePlatform;

// A window that has been created but not started, with the link open.
struct Receive : ::testing::Test {
  FakePlatform p;
  MainWindow w{p.state, p.services()};
  ProgramState& s = p.state;
  const MainControls& c = w.controls();

  Receive() {
    s.program.CUR_LAYER = 1;
    p.link.setPortNumber(1);
    EXPECT_TRUE(p.link.open().ok());
  }
  void frame(std::uint8_t status, std::uint32_t count) {
    const auto bytes = encodeFrame({status, count});
    p.link.receive({bytes.begin(), bytes.end()});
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
  for (std::uint8_t status : {0x00, 0xFB}) {
    SCOPED_TRACE(int(status));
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
  runOn(1, 1.0F, 100.0F, 1.0F, f + 1234.5);
  frame(0x04, 0);
  EXPECT_NEAR(s.DFREQ, 1234.5, 1e-6);
  EXPECT_NEAR(s.THICKNESS, 1234.5, 1e-6);  // g*K/rho = 1
  EXPECT_EQ(c.Text16.text, "1234");
  EXPECT_EQ(c.tabthick[1].text, "1234");

  // Single-precision quotient: 0.5 * 1.75 / 1.3 as float.
  runOn(1, 1.3F, 50.0F, 1.75F, f + 1000.0);
  frame(0x04, 0);
  const float q = (0.5F * 1.75F) / 1.3F;
  EXPECT_DOUBLE_EQ(s.THICKNESS, 1000.0 * static_cast<double>(q));
}

TEST_F(Receive, NonlinearityBelowSixMegahertzAndZeroKcal) {
  // count 16777215: f = 4689182.83, t = (6e6 - f)/6e6.
  const double f = frequencyFromCount(0xFFFFFF);
  const double t = (6000000.0 - f) / 6000000.0;
  runOn(1, 2.0F, 100.0F, 0.0F, f + 100.0);
  frame(0x04, 0xFFFFFF);
  EXPECT_NEAR(s.THICKNESS, 100.0 * std::pow(t, 1.5), 1e-9);
  EXPECT_NEAR(s.THICKNESS, 10.21142, 1e-4);  // t = 0.2184695, t^1.5 = 0.1021142
}

TEST_F(Receive, RateIsTheGrowthOverFourFramesPerSecond) {
  const double f = frequencyFromCount(0);
  runOn(1, 1.0F, 100.0F, 1.0F, f);
  // A steady 2.0 Å/s at ten frames a second: 0.2 Å a frame.
  for (int i = 1; i <= 6; ++i) {
    p.time.advance(100);
    s.FREQ_REF = f + 0.2 * i;  // with these factors one Hz is one Å
    frame(0x04, 0);
  }
  EXPECT_NEAR(s.RATE, 2.0, 1e-6);  // (1.2 - 0.4) Å / 0.4 s
  EXPECT_EQ(c.labdeprate.text, "02.0");

  // Frames unevenly spaced: the growth over the time they span. 4.0 Å more
  // over frames 50, 150, 100 and 100 ms apart: 4.0 / 0.4 s.
  for (const auto& [ms, add] : {std::pair{50, 0.5}, {150, 1.5}, {100, 1.0}, {100, 1.0}}) {
    p.time.advance(ms);
    s.FREQ_REF += add;
    frame(0x04, 0);
  }
  EXPECT_NEAR(s.RATE, 10.0, 1e-6);
  EXPECT_EQ(c.labdeprate.text, "10.0");

  // A silence of 3 s within the four intervals: the mean rate over it.
  p.time.advance(3000);
  s.FREQ_REF += 3.0;
  frame(0x04, 0);
  // History: +1.5 (150 ms), +1.0, +1.0, +3.0 (3000 ms): 6.5 Å over 3.35 s.
  EXPECT_NEAR(s.RATE, 6.5 / 3.35, 1e-6);
}

TEST_F(Receive, RateClippingAndFramesHandledTogether) {
  const double f = frequencyFromCount(0);
  runOn(1, 1.0F, 100.0F, 1.0F, f);
  for (int i = 0; i < 5; ++i) {
    p.time.advance(100);
    frame(0x04, 0);
  }
  s.FREQ_REF = f - 10.0;  // thickness falls: a negative rate shows 00.0
  p.time.advance(100);
  frame(0x04, 0);
  EXPECT_EQ(s.RATE, 0.0);
  EXPECT_EQ(c.labdeprate.text, "00.0");

  s.FREQ_REF = f + 500;  // 510 Å in 0.4 s is above 1000 Å/s: 2.0
  p.time.advance(100);
  frame(0x04, 0);
  EXPECT_EQ(s.RATE, 2.0);
  EXPECT_EQ(c.labdeprate.text, "02.0");

  // Five frames handled at one moment (the UI thread held up): the growth
  // over them counts as over half a poll interval, not as over no time.
  s.FREQ_REF = f;
  for (int i = 0; i < 5; ++i) {
    p.time.advance(100);
    frame(0x04, 0);
  }
  for (int i = 1; i <= 5; ++i) {
    s.FREQ_REF = f + 0.5 * i;
    frame(0x04, 0);
  }
  EXPECT_NEAR(s.RATE, 2.0 / 0.05, 1e-6);  // 2.0 Å from slot 1 to slot 5
}

TEST_F(Receive, NegativeThicknessIsFlooredAndOtherPagesKeepTheirCells) {
  const double f = frequencyFromCount(0);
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
  p.link.receive({0x04, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x12});
  EXPECT_EQ(c.labfreq.text, "009378365.37");
  EXPECT_EQ(s.GENERATION, kTrue);
  EXPECT_TRUE(p.link.rx().empty());
  EXPECT_EQ(s.RXBUF.size(), 9U);
}

TEST_F(Receive, ShortReadsAndOtherEventsChangeNothing) {
  frame(0x04, 0);
  const std::string shown = c.labfreq.text;
  w.context().timers.Timer12->start();
  p.link.rx() = {0x00, 0xFF, 0xFF};
  p.link.notify(SerialEvent::DataReceived);
  p.link.rx() = {0x00, 0xFF, 0xFF, 0xFF};
  p.link.notify(SerialEvent::DeviceLost);
  p.link.notify(SerialEvent::DeviceBack);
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
  p.time.advance(1900);  // 3800 ms since start, 1900 since the frame
  EXPECT_EQ(s.GENERATION, kTrue);
  p.time.advance(200);
  EXPECT_EQ(s.GENERATION, kFalse);
}

}  // namespace
}  // namespace vzr
