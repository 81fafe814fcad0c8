/*
 * Runs the main window's timers on a virtual clock and checks what a silent monitor leads to.
 * After two seconds without a frame the oscillation is marked as lost and the status field blinks;
 * a message box comes too, as long as no frame has ever arrived. The tests move time with
 * p.time.advance(), so timers fire inside that call, while frames enter through the fake link.
 */
#include "link/supervision.h"

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "support/fakes.h"

namespace vzr {
namespace {

using test::FakePlatform;

// Timers as start-up leaves them, on a virtual clock.
struct Supervision : ::testing::Test {
  FakePlatform p;
  // Declared after p because it is built from p's state and services; it is also destroyed before
  // them.
  MainWindow w{p.state, p.services()};
  MainTimers& t = w.context().timers;
  const MainControls& c = w.controls();

  Supervision() {
    // A frame restarts Timer1 but stops Timer12, which is why the blink can come back after an
    // answer and the messages do not.
    t.Timer1->start();
    t.Timer12->start();
  }
  void frame(std::uint8_t status) { p.link.receive({status, 0, 0, 0}); }
  static bool isMessage(const test::FakeDialogs::Box& b) {
    return b.text == "NO RESPONSE FROM VZR-40/50 " && b.title == "CONECTION FILED";
  }
};

TEST_F(Supervision, SilentMonitorIsReportedEveryTwoSecondsAndBlinks) {
  p.time.advance(1999);
  EXPECT_TRUE(p.dialogs.boxes.empty());
  EXPECT_EQ(c.gener.background, colours::kSystemMenu);
  p.time.advance(1);
  ASSERT_EQ(p.dialogs.boxes.size(), 1U);
  EXPECT_TRUE(isMessage(p.dialogs.boxes[0]));
  EXPECT_EQ(p.state.GENERATION, kFalse);
  EXPECT_TRUE(t.Timer2->isActive());
  // The colour changes every 500 ms: red at 2500 ms, back at 3000 ms, and the second box follows
  // at 4000 ms.
  p.time.advance(500);
  EXPECT_EQ(c.gener.background, colours::kRed);
  p.time.advance(500);
  EXPECT_EQ(c.gener.background, colours::kSystemMenu);
  p.time.advance(1000);
  EXPECT_EQ(p.dialogs.boxes.size(), 2U);
}

TEST_F(Supervision, OneBoxAtATime) {
  // While the box is open, two more firings come and go.
  int nested = 0;
  p.dialogs.onMessage = [&] {
    // Advancing the clock inside the handler keeps the box open from 2000 to 6100 ms, across the
    // firings at 4000 and 6000 ms. The count keeps a further box from advancing it again.
    if (nested++ == 0) p.time.advance(4100);
  };
  p.time.advance(2000);
  EXPECT_EQ(p.dialogs.boxes.size(), 1U);
  p.dialogs.onMessage = nullptr;
  p.time.advance(2000);
  EXPECT_EQ(p.dialogs.boxes.size(), 2U);
}

TEST_F(Supervision, OneAnswerEndsTheMessagesForGood) {
  p.time.advance(500);
  frame(0x04);
  p.time.advance(10000);
  EXPECT_TRUE(p.dialogs.boxes.empty());
  // Blinking from 2 s after the last frame: red at 2.5 s.
  EXPECT_EQ(p.state.GENERATION, kFalse);
  EXPECT_TRUE(t.Timer2->isActive());
}

TEST_F(Supervision, OscillatingFrameStopsTheBlinkAtOnce) {
  frame(0x00);
  // Only 500 ms have passed, short of the two-second limit, so this blink comes from the cleared
  // bit 0x04.
  p.time.advance(500);
  EXPECT_EQ(c.gener.background, colours::kRed);
  frame(0x04);
  EXPECT_EQ(c.gener.background, colours::kSystemMenu);
  EXPECT_FALSE(t.Timer2->isActive());
  EXPECT_EQ(p.state.GENERATION, kTrue);
}

TEST_F(Supervision, FramesWithoutOscillationKeepTheBlinkGoing) {
  // A frame every 100 ms must not restart the 500 ms blink countdown.
  for (int i = 0; i < 6; ++i) {
    // A countdown restarted here would never get past 100 ms; left alone it ends at 500 ms, within
    // the 600 ms of this loop.
    frame(0x00);
    p.time.advance(100);
  }
  EXPECT_EQ(c.gener.background, colours::kRed);
}

}  // namespace
}  // namespace vzr
