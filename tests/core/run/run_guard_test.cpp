// While a run is active nothing but the run button may move it: the commands
// that would replace the running layer or the program under it are refused,
// and the run goes on as if they had not been given.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/layer_editing.h"
#include "link/frame.h"
#include "run/run_control.h"
#include "support/frames.h"
#include "support/run_window.h"

namespace vzr {
namespace {

using test::frameAt;

struct Seconds : RunObserver {
  std::vector<RunSampleReport> seconds;
  int stops = 0;
  void runStarted(const RunStartReport&) override {}
  void secondTaken(const RunSampleReport& r) override { seconds.push_back(r); }
  void runStopped(const RunStopReport&) override { ++stops; }
};

struct CountingLibrary : LibraryWindowCalls {
  void show() override { ++shows; }
  int shows = 0;
};

// A frame of the given frequency with the crystal oscillating.
// A ten-layer program, each layer of its own density, running on layer 3:
// the crystal falls by 10 Hz a second from 6.2 MHz, above 6 MHz, so layer
// k's thickness is the fall times 1.75 / k.
struct Guarded {
  test::RunWindow t;
  Seconds log;
  CountingLibrary library;
  double hz = 6200000.0;

  Guarded() {
    t.program(10, 3);
    for (int k = 1; k <= 10; ++k) {
      t.s.program.layer(k).DENSITY = static_cast<float>(k);
      t.s.program.layer(k).KGF = 100.0F;
      t.s.program.layer(k).MATERIAL = "M" + std::to_string(k);
    }
    t.s.KCAL = 1.75F;
    t.w.context().runObservers.push_back(&log);
    t.w.context().library = &library;
    t.w.showTab();
    frames(500);
    t.w.runButtonClicked();
  }
  // `ms` of polling, a frame answering each poll.
  void frames(std::int64_t ms) {
    for (std::int64_t done = 0; done < ms; done += 100) {
      t.p.time.advance(100);
      hz -= 1.0;
      t.p.link.receive(frameAt(hz));
    }
  }
};

TEST(RunGuard, CommandsThatWouldMoveTheRunAreRefused) {
  struct Case {
    const char* name;
    std::function<void(Guarded&)> command;
  } cases[] = {
      {"Загрузить", [](Guarded& g) { g.t.w.loadProgram(); }},
      {"the design import", [](Guarded& g) { g.t.w.importDesign(); }},
      {"Новый проект", [](Guarded& g) { g.t.w.newProject(); }},
      {"Вставить from the menu bar",
       [](Guarded& g) { g.t.w.layerMenuChosen(LayerMenuItem::inslayer); }},
      {"Убрать from the menu bar",
       [](Guarded& g) { g.t.w.layerMenuChosen(LayerMenuItem::dellayer); }},
      {"a pick in a library window opened before the run", [](Guarded& g) { g.t.w.insertLayer(); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Guarded g;
    test::RunWindow& t = g.t;
    ASSERT_EQ(t.s.RUNNING, 1);
    g.frames(3000);
    const ProgramState before = t.s;
    // A dialog the command opened would answer with a file.
    t.p.fileDialogs.answers = {std::string("/nonexistent/x.vzr")};
    t.p.dialogs.boxes.clear();

    k.command(g);
    ASSERT_EQ(t.p.dialogs.boxes.size(), 1U);
    EXPECT_EQ(t.p.dialogs.boxes[0].text, kRunActiveText);
    EXPECT_EQ(t.p.dialogs.boxes[0].title, kRunActiveTitle);
    EXPECT_TRUE(t.p.fileDialogs.calls.empty());
    EXPECT_EQ(g.library.shows, 0);
    EXPECT_EQ(t.s.RUNNING, 1);
    EXPECT_EQ(t.s.MEASHUREMENT, kTrue);
    EXPECT_EQ(t.s.program.CUR_LAYER, 3);
    EXPECT_EQ(t.s.program.LAYER_COUNT, 10);
    for (int n = 1; n <= kMaxLayers; ++n) {
      EXPECT_EQ(t.s.program.layer(n).DENSITY, before.program.layer(n).DENSITY) << n;
      EXPECT_EQ(t.s.program.layer(n).MATERIAL, before.program.layer(n).MATERIAL) << n;
    }
    EXPECT_TRUE(t.timer5().isActive());

    // A click on another layer's number is still ignored, the run goes on
    // with layer 3's density, and then stops at the button.
    t.w.rowLabelPressed(5, MouseButton::Left);
    EXPECT_EQ(t.s.program.CUR_LAYER, 3);
    g.frames(2000);
    EXPECT_NEAR(t.s.THICKNESS, (t.s.FREQ_REF - t.s.FREQ) * 1.75 / 3.0, 1e-6);
    t.w.runButtonClicked();
    EXPECT_EQ(t.s.RUNNING, 0);
    EXPECT_EQ(g.log.stops, 1);
    ASSERT_GE(g.log.seconds.size(), 5U);
    for (const RunSampleReport& r : g.log.seconds) {
      EXPECT_EQ(r.layer, 3);
      EXPECT_EQ(r.material, "M3");
    }
    EXPECT_EQ(t.s.TAKT_GO, static_cast<std::int32_t>(g.log.seconds.size()));
  }
}

TEST(RunGuard, TypedValuesAndTheStopStayAllowed) {
  // The running layer's threshold typed to 0 mid-run, then the stop.
  Guarded g;
  test::RunWindow& t = g.t;
  g.frames(2000);
  t.w.cellEdited(CellColumn::tabporthic, 3, "0", 1);
  t.w.cellLeft(CellColumn::tabporthic, 3);
  EXPECT_EQ(t.s.program.layer(3).THRESHOLD, 0);
  t.w.cellEdited(CellColumn::tabz, 3, "0.5", 3);
  t.w.cellLeft(CellColumn::tabz, 3);
  EXPECT_EQ(t.s.program.layer(3).ZFACTOR, 0.5F);
  t.p.dialogs.boxes.clear();
  t.w.runButtonClicked();
  EXPECT_EQ(t.s.RUNNING, 0);
  EXPECT_TRUE(t.p.dialogs.boxes.empty());
  EXPECT_EQ(g.log.stops, 1);
}

TEST(RunGuard, TheSameCommandsWorkOnceTheRunIsStopped) {
  Guarded g;
  test::RunWindow& t = g.t;
  t.w.runButtonClicked();
  ASSERT_EQ(t.s.RUNNING, 0);
  t.p.dialogs.boxes.clear();
  t.w.layerMenuChosen(LayerMenuItem::inslayer);
  EXPECT_EQ(g.library.shows, 1);
  EXPECT_TRUE(t.w.insertLayer());
  EXPECT_EQ(t.s.program.LAYER_COUNT, 11);
  t.w.newProject();
  EXPECT_EQ(t.s.program.LAYER_COUNT, 0);
  EXPECT_TRUE(t.p.dialogs.boxes.empty());
}

TEST(RunStart, TheFirstSampleIsTakenAgainstTheRunsOwnReference) {
  // Layer 1 runs 45 s, then layer 2 starts fresh. Whether the first tick of
  // layer 2 comes before its first frame or after it, its first sample is
  // near 0 Å and 0 Å/s, not where layer 1 ended.
  for (const bool frameFirst : {false, true}) {
    SCOPED_TRACE(frameFirst ? "first frame before the first tick" : "first tick first");
    Guarded g;
    test::RunWindow& t = g.t;
    // From layer 3 (started by the fixture) to layer 1, as the operator would.
    t.w.runButtonClicked();
    t.w.rowLabelPressed(1, MouseButton::Left);
    t.w.runButtonClicked();
    g.frames(45000);
    ASSERT_GT(t.s.THICKNESS, 5.0);
    ASSERT_GT(t.s.RATE, 0.1);
    t.w.runButtonClicked();
    g.frames(2000);
    t.w.rowLabelPressed(2, MouseButton::Left);
    g.log.seconds.clear();
    t.p.time.advance(frameFirst ? 40 : 10);  // the clock just past a whole second
    if (frameFirst) t.p.link.receive(frameAt(g.hz -= 1.0));
    t.w.runButtonClicked();
    ASSERT_EQ(t.s.RUNNING, 1);
    // The displays shown at once hold the new layer's values.
    EXPECT_EQ(t.c.Text16.text, "0");
    EXPECT_EQ(t.c.labdeprate.text, "00.0");
    t.p.time.advance(50);  // the first tick: before the next poll's answer
    ASSERT_EQ(t.s.TAKT_GO, 1);
    ASSERT_EQ(g.log.seconds.size(), 1U);
    EXPECT_EQ(t.s.THICK_LOG[1], 0);
    EXPECT_EQ(t.s.RATE_LOG[1], 0.0F);
    EXPECT_EQ(g.log.seconds[0].thicknessA, 0.0);
    EXPECT_EQ(g.log.seconds[0].rateAps, 0.0);
    // Then the rate follows layer 2's own growth: 1 Hz a frame, 1.75 / 2 Å
    // per Hz, ten frames a second; within a count (0.24 Hz here) over 0.4 s.
    g.frames(2000);
    EXPECT_NEAR(t.s.RATE, 10.0 * 1.75 / 2.0, 0.24 / 0.4 * 1.75 / 2.0);
  }
}

TEST(RunStart, BeforeTheFirstFrameTheReferenceIsTheRunsFirstFrame) {
  // Started before the monitor has answered once, the layer counts from the
  // first frame of its run, not from a frequency of 0.
  test::RunWindow t;
  t.s.program.layer(1).DENSITY = 1.0F;
  t.s.program.layer(1).KGF = 100.0F;
  t.s.KCAL = 1.0F;
  ASSERT_FALSE(t.s.lastFrameMs.has_value());
  t.w.runButtonClicked();
  ASSERT_EQ(t.s.RUNNING, 1);
  EXPECT_EQ(t.c.Text16.text, "0");
  t.p.time.advance(100);
  t.p.link.receive(frameAt(6100000.0));
  EXPECT_NEAR(t.s.FREQ_REF, t.s.FREQ, 1e-9);
  EXPECT_EQ(t.s.THICKNESS, 0.0);
  EXPECT_EQ(t.s.RATE, 0.0);
  // Then 5 Hz more falls over 0.4 s: 5 Å (one Hz is one Å here), 12.5 Å/s.
  const double first = t.s.FREQ;
  for (int i = 1; i <= 4; ++i) {
    t.p.time.advance(100);
    t.p.link.receive(frameAt(6100000.0 - 1.25 * i));
  }
  EXPECT_NEAR(t.s.THICKNESS, first - t.s.FREQ, 1e-9);
  EXPECT_NEAR(t.s.THICKNESS, 5.0, 0.25);
  EXPECT_NEAR(t.s.RATE, t.s.THICKNESS / 0.4, 1e-6);
}

}  // namespace
}  // namespace vzr
