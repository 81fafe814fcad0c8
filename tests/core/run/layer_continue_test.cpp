// A layer started again goes on from the thickness it reached, counted from
// the new run's own reference, whatever ran or changed in between.
#include <gtest/gtest.h>

#include <functional>

#include "support/frames.h"
#include "support/run_window.h"

namespace vzr {
namespace {

using test::frameAt;

// Above 6 MHz the nonlinear term is 0, and with density 1, geometric factor
// 100 % and K 1 one hertz of fall is one ångström: the thicknesses below are
// the falls in Hz (to within the count's 0.23 Hz).
struct Continued {
  test::RunWindow t;
  Continued() {
    t.program(5, 1);
    t.s.KCAL = 1.0F;
    for (int k = 1; k <= 5; ++k) {
      t.s.program.layer(k).DENSITY = 1.0F;
      t.s.program.layer(k).KGF = 100.0F;
      t.s.program.layer(k).THRESHOLD = 2000;
    }
  }
  void frame(double hz) {
    t.p.time.advance(100);
    t.p.link.receive(frameAt(hz));
  }
  void select(int layer) { t.w.rowLabelPressed(layer, MouseButton::Left); }
  // A run of `layer` from a frame at `fromHz` to one at `toHz`, stopped there.
  void run(int layer, double fromHz, double toHz) {
    select(layer);
    frame(fromHz);
    t.w.runButtonClicked();
    ASSERT_EQ(t.s.RUNNING, 1);
    frame(toHz);
    t.w.runButtonClicked();
    ASSERT_EQ(t.s.RUNNING, 0);
  }
};

TEST(Continued, ALayerGoesOnFromItsOwnThickness) {
  // Layer 1 reaches 990 Å from 7 MHz; then `between` happens and layer 1
  // starts again with the crystal at `resumeHz`: 990 Å at once, 1000 Å after
  // 10 Hz more, whatever came between.
  struct Case {
    const char* name;
    std::function<void(Continued&)> between;
    double resumeHz;
  } cases[] = {
      {"started again at once", [](Continued&) {}, 6999010.0},
      {"the crystal warmed 5 Hz up while stopped", [](Continued& f) { f.frame(6999015.0); },
       6999015.0},
      {"another layer ran 1010 Å in between", [](Continued& f) { f.run(3, 6999010.0, 6998000.0); },
       6998000.0},
      {"two other layers ran, one from zero, one continued",
       [](Continued& f) {
         f.run(2, 6999010.0, 6998500.0);
         f.run(3, 6998500.0, 6998000.0);
         f.run(2, 6998000.0, 6997900.0);
       },
       6997900.0},
      {"a new crystal went in", [](Continued& f) { f.frame(7500000.0); }, 7500000.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Continued f;
    f.run(1, 7000000.0, 6999010.0);
    EXPECT_NEAR(f.t.s.program.layer(1).reachedA, 990.0, 0.3);
    k.between(f);
    f.select(1);
    f.frame(k.resumeHz);
    f.t.w.runButtonClicked();
    EXPECT_NEAR(f.t.s.THICKNESS, 990.0, 0.3);
    f.frame(k.resumeHz - 10.0);
    EXPECT_NEAR(f.t.s.THICKNESS, 1000.0, 0.3);
    f.t.w.runButtonClicked();
    EXPECT_NEAR(f.t.s.program.layer(1).reachedA, 1000.0, 0.3);
  }
}

TEST(Continued, ALayerNeverStartedCountsFromZeroAfterOthers) {
  Continued f;
  auto& t = f.t;
  f.run(1, 7000000.0, 6999010.0);
  f.select(3);
  f.frame(6999010.0);
  t.w.runButtonClicked();
  EXPECT_EQ(t.s.THICKNESS, 0.0);
  f.frame(6998900.0);
  EXPECT_NEAR(t.s.THICKNESS, 110.0, 0.3);
  // The rate of the first frames is the growth since this run's start, not
  // against layer 1's thicknesses.
  EXPECT_LT(t.s.RATE, 1000.0);
  EXPECT_GT(t.s.RATE, 0.0);
}

TEST(Continued, ARunStartedBeforeAnyFrameTakesItsReferenceFromTheFirst) {
  Continued f;
  auto& t = f.t;
  // The program has had no frame yet (the monitor answers late): the
  // reference is the run's first frame for a continued layer too.
  t.s.program.layer(2).STARTED = kTrue;
  t.s.program.layer(2).reachedA = 300.0;
  SHOWTAB(t.w.context());  // its cell green, as a started layer's is
  f.select(2);
  t.w.runButtonClicked();
  EXPECT_EQ(t.s.THICKNESS, 300.0);
  f.frame(6500000.0);
  EXPECT_NEAR(t.s.THICKNESS, 300.0, 1e-9);
  f.frame(6499950.0);
  EXPECT_NEAR(t.s.THICKNESS, 350.0, 0.3);
}

}  // namespace
}  // namespace vzr
