#include "endpoint/threshold_alert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/extras_settings.h"
#include "link/frame.h"
#include "support/frames.h"
#include "support/run_window.h"

namespace vzr {
namespace {

using test::frameAt;

struct Alerts : AlertObserver {
  std::vector<AlertReport> told;
  void alertRaised(const AlertReport& a) override { told.push_back(a); }
};

// The alert at 90 % on its own, fed frames by hand.
struct Alert : ::testing::Test {
  test::VirtualTime time;
  test::FakeBell bell;
  Control display;
  Alerts alerts;
  std::vector<AlertObserver*> observers{&alerts};
  ThresholdAlert alert{90, display, &bell, time, observers};

  Alert() { display.background = colours::kWhite; }
  void start(int layer = 1) {
    RunStartReport r;
    r.layer = layer;
    r.material = "TiO2";
    r.thresholdA = 1000;
    alert.runStarted(r);
  }
  void frame(double thicknessA, int thresholdA = 1000, int layer = 1, bool running = true) {
    FrameReport f;
    f.thicknessA = thicknessA;
    f.thresholdA = thresholdA;
    f.layer = layer;
    f.running = running;
    alert.frameDecoded(f);
  }
  void frames(const std::vector<double>& thicknesses) {
    for (double th : thicknesses) frame(th);
  }
};

TEST_F(Alert, AmberAtTheShareThenRedAtTheThresholdEachOnceWithTheBell) {
  start();
  frames({0.0, 500.0, 899.9});
  EXPECT_EQ(display.background, colours::kWhite);
  EXPECT_EQ(bell.rings, 0);
  frame(900.0);  // exactly 90 %
  EXPECT_EQ(display.background, colours::kAlertAmber);
  EXPECT_EQ(bell.rings, 1);
  ASSERT_EQ(alerts.told.size(), 1U);
  EXPECT_EQ(alerts.told[0].percent, 90);
  EXPECT_EQ(alerts.told[0].thicknessA, 900.0);
  EXPECT_EQ(alerts.told[0].thresholdA, 1000);
  EXPECT_EQ(alerts.told[0].layer, 1);
  EXPECT_EQ(alerts.told[0].material, "TiO2");
  EXPECT_EQ(alerts.told[0].wallDays, time.now());
  frames({950.0, 999.9});
  EXPECT_EQ(bell.rings, 1);
  frame(1000.0);
  EXPECT_EQ(display.background, colours::kAlertRed);
  EXPECT_EQ(bell.rings, 2);
  ASSERT_EQ(alerts.told.size(), 2U);
  EXPECT_EQ(alerts.told[1].percent, 100);
  frames({1010.0, 1020.0});
  EXPECT_EQ(bell.rings, 2);
  EXPECT_EQ(alerts.told.size(), 2U);
}

TEST_F(Alert, NoiseAroundTheShareDoesNotRaiseItAgain) {
  start();
  frames({898.0, 901.0, 899.0, 902.0, 897.5, 903.0, 899.99, 900.0});
  EXPECT_EQ(bell.rings, 1);
  EXPECT_EQ(alerts.told.size(), 1U);
  // It stays amber while the thickness dips below the share again.
  EXPECT_EQ(display.background, colours::kAlertAmber);
  frames({999.0, 1000.5, 999.5, 1001.0});
  EXPECT_EQ(bell.rings, 2);
  EXPECT_EQ(display.background, colours::kAlertRed);
}

TEST_F(Alert, BothAtOnceWhenOneFrameJumpsPastTheThreshold) {
  start();
  frames({850.0, 1005.0});
  EXPECT_EQ(display.background, colours::kAlertRed);
  EXPECT_EQ(bell.rings, 2);
  ASSERT_EQ(alerts.told.size(), 2U);
  EXPECT_EQ(alerts.told[0].percent, 90);
  EXPECT_EQ(alerts.told[1].percent, 100);
}

TEST_F(Alert, ClearedByAStopAndByAnotherLayerBackToTheDisplaysColour) {
  struct Case {
    const char* what;
    void (*clear)(Alert&);
  } cases[] = {
      {"stop", [](Alert& a) { a.alert.runStopped({}); }},
      {"a frame of no run", [](Alert& a) { a.frame(950.0, 1000, 1, false); }},
      {"a frame of another layer", [](Alert& a) { a.frame(950.0, 1000, 2); }},
      {"another layer started", [](Alert& a) { a.start(2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Rgb own{10, 20, 30};
    display.background = own;
    bell.rings = 0;
    start();
    frames({500.0, 1000.0});
    ASSERT_EQ(display.background, colours::kAlertRed);
    c.clear(*this);
    EXPECT_EQ(display.background, own);
    EXPECT_EQ(alert.raised(), 0);
    EXPECT_EQ(bell.rings, 2);
  }
  // A new run is a new alert: started again past the share, it is raised
  // at its first frame.
  alert.runStopped({});
  start();
  bell.rings = 0;
  frame(950.0);
  EXPECT_EQ(display.background, colours::kAlertAmber);
  EXPECT_EQ(bell.rings, 1);
}

TEST_F(Alert, AThresholdChangedDuringTheRunIsFollowedAtOnce) {
  start();
  frame(920.0);
  ASSERT_EQ(display.background, colours::kAlertAmber);
  // Raised to 2000 Å: 920 Å is 46 %, the alert no longer holds and is armed
  // again for 1800 Å.
  frame(925.0, 2000);
  EXPECT_EQ(display.background, colours::kWhite);
  EXPECT_EQ(alert.raised(), 0);
  frame(1799.0, 2000);
  EXPECT_EQ(bell.rings, 1);
  frame(1800.0, 2000);
  EXPECT_EQ(display.background, colours::kAlertAmber);
  EXPECT_EQ(bell.rings, 2);
  ASSERT_EQ(alerts.told.size(), 2U);
  EXPECT_EQ(alerts.told[1].thresholdA, 2000);
  EXPECT_EQ(alerts.told[1].thicknessA, 1800.0);
  // Noise under the new share does not withdraw it: only a change does.
  frame(1795.0, 2000);
  EXPECT_EQ(display.background, colours::kAlertAmber);
  // Lowered below the thickness: red at once.
  frame(1805.0, 1800);
  EXPECT_EQ(display.background, colours::kAlertRed);
  EXPECT_EQ(bell.rings, 3);
  EXPECT_EQ(alerts.told.back().percent, 100);
  // Raised a little, to where the share still holds: amber again, no bell.
  frame(1806.0, 1900);
  EXPECT_EQ(display.background, colours::kAlertAmber);
  EXPECT_EQ(bell.rings, 3);
  // A threshold of 0 has no share: nothing.
  frame(1807.0, 0);
  EXPECT_EQ(display.background, colours::kWhite);
  EXPECT_EQ(bell.rings, 3);
}

// Through the main window: --alert-at reaches Text17, the bell and the
// alert observers; without it nothing changes.
TEST(ThresholdAlertInTheWindow, OnlyWhenAskedForAndClearedByTheStop) {
  for (const bool asked : {false, true}) {
    SCOPED_TRACE(asked);
    test::TempDir data;  // a data folder the crystal history can be written to
    test::RunWindow t(data.path());
    Alerts alerts;
    ExtrasSettings cl;
    if (asked) cl.alertPercent = 50;
    t.w.setUpExtras(cl);
    t.w.context().alertObservers.push_back(&alerts);
    LayerRecord& layer = t.s.program.layer(1);
    layer.DENSITY = 1.0F;
    layer.KGF = 100.0F;
    layer.MATERIAL = "SiO2";
    t.s.KCAL = 1.0F;
    t.p.link.receive(frameAt(7000000.0));
    t.w.runButtonClicked();
    for (const double fall : {100.0, 499.0, 502.0, 700.0, 1003.0}) {
      t.p.time.advance(100);
      t.p.link.receive(frameAt(7000000.0 - fall));
      if (fall == 502.0) {
        EXPECT_EQ(t.c.Text17.background, asked ? colours::kAlertAmber : colours::kWhite);
      }
    }
    EXPECT_EQ(t.c.Text17.background, asked ? colours::kAlertRed : colours::kWhite);
    EXPECT_EQ(t.p.bell.rings, asked ? 2 : 0);
    ASSERT_EQ(alerts.told.size(), asked ? 2U : 0U);
    if (asked) {
      EXPECT_EQ(alerts.told[0].percent, 50);
      EXPECT_EQ(alerts.told[0].material, "SiO2");
      EXPECT_NEAR(alerts.told[0].thicknessA, 502.0, 0.5);
    }
    t.w.runButtonClicked();
    EXPECT_EQ(t.c.Text17.background, colours::kWhite);
    // The run goes on with no box.
    EXPECT_TRUE(t.p.dialogs.boxes.empty());
    EXPECT_TRUE(t.p.dialogs.notices.empty());
  }
}

}  // namespace
}  // namespace vzr
