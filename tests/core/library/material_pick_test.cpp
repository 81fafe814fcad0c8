#include "library/material_pick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>

#include "editor/layer_editing.h"
#include "library/library_load.h"
#include "run/run_control.h"
#include "support/library_rig.h"

namespace vzr {
namespace {

// A program of n layers that tells its layers apart (layer k: material "L<k>",
// thickness k, threshold 100k, density k + 0.25, Z 3k, KGF 90 + k, started
// when odd) beside a library of three materials m1..m3 (density k + 0.5, Z k / 10).
class Pick : public ::testing::Test {
 protected:
  Pick() {
    r.library(test::blockLibrary(3));
    r.lib.show();
  }
  void program(int n, int current) {
    LayerProgram& prog = r.p.state.program;
    prog.NLAYER = prog.LAYER_COUNT = static_cast<std::int16_t>(n);
    prog.CUR_LAYER = static_cast<std::int16_t>(current);
    // Records past n are filled too, so a write beyond the program's end shows up as a changed
    // record.
    for (int k = 1; k <= kMaxLayers; ++k) prog.layer(k) = layer(k);
  }
  static LayerRecord layer(int k) {
    LayerRecord l;
    l.MATERIAL = "L" + std::to_string(k);
    l.THICK = static_cast<std::int16_t>(k);
    l.THRESHOLD = static_cast<std::int16_t>(100 * k);
    l.DENSITY = static_cast<float>(k) + 0.25F;
    l.ZFACTOR = 3.0F * static_cast<float>(k);
    l.KGF = 90.0F + static_cast<float>(k);
    l.STARTED = toFlag(k % 2 == 1);
    return l;
  }
  static void expectLayer(const LayerRecord& a, const LayerRecord& b) {
    EXPECT_EQ(a.MATERIAL, b.MATERIAL);
    EXPECT_EQ(a.THICK, b.THICK);
    EXPECT_EQ(a.THRESHOLD, b.THRESHOLD);
    EXPECT_EQ(a.DENSITY, b.DENSITY);
    EXPECT_EQ(a.ZFACTOR, b.ZFACTOR);
    EXPECT_EQ(a.KGF, b.KGF);
    EXPECT_EQ(a.STARTED, b.STARTED);
  }
  // Has to stand before main, which takes its reference from r; members are initialised in the
  // order of their declaration.
  test::LibraryRig r;
  const MainControls& main = r.main.controls();
};

TEST_F(Pick, FiveLayersCurrentThreeRowTwo) {
  program(5, 3);
  ASSERT_TRUE(r.c.visible);
  r.p.pic1.calls.clear();
  r.lib.namePressed(2, MouseButton::Left);

  const LayerProgram& prog = r.p.state.program;
  EXPECT_EQ(prog.LAYER_COUNT, 6);
  EXPECT_EQ(prog.NLAYER, 6);
  EXPECT_EQ(prog.CUR_LAYER, 3);
  expectLayer(prog.layer(1), layer(1));
  expectLayer(prog.layer(2), layer(2));
  for (int k = 4; k <= 6; ++k) expectLayer(prog.layer(k), layer(k - 1));
  const LayerRecord& added = prog.layer(3);
  EXPECT_EQ(added.MATERIAL, "m2");
  EXPECT_EQ(added.DENSITY, 2.5F);
  EXPECT_EQ(added.ZFACTOR, 0.2F);
  EXPECT_EQ(added.THICK, 0);
  EXPECT_EQ(added.THRESHOLD, 0);
  EXPECT_EQ(added.KGF, 100.0F);
  EXPECT_EQ(added.STARTED, kFalse);

  // The boxes under the port selector show the new current layer, not the
  // one it pushed down; its threshold 0 leaves the plots without red lines.
  EXPECT_EQ(main.Text18.text, "m2");
  EXPECT_EQ(main.Text14.text, "0");
  EXPECT_FALSE(main.Text18.visible);  // shown only by a selection in the table
  EXPECT_EQ(r.p.pic1.calls.front(), "clear");
  EXPECT_TRUE(std::none_of(r.p.pic1.calls.begin(), r.p.pic1.calls.end(),
                           [](const std::string& c) { return c.find("#ff0000") != c.npos; }));
  EXPECT_EQ(main.tabp[3].text, "2.5 (m2)");
  EXPECT_EQ(main.tabp[4].text, "3.25 (L3)");
  EXPECT_EQ(main.Labeln[6].text, "6");
  EXPECT_FALSE(r.c.visible);
  EXPECT_EQ(r.c.Labn[2].background, colours::kWhite);

  // The second press of a double click reaches a hidden window: no second layer.
  r.lib.namePressed(2, MouseButton::Left);
  EXPECT_EQ(prog.LAYER_COUNT, 6);

  // Shown again, the window has its list unchanged and reads nothing.
  r.library("");
  r.lib.show();
  EXPECT_TRUE(r.c.visible);
  EXPECT_EQ(r.c.Labn[2].text, "m2");
  EXPECT_TRUE(r.p.dialogs.boxes.empty());
}

TEST_F(Pick, OnlyTheLeftButtonOnAFilledNamePicks) {
  // Rows 4 and 24 exist but are empty with three materials loaded; 0 and 25 lie just outside the
  // rows 1 to 24.
  struct Case {
    int row;
    MouseButton button;
  } cases[] = {{2, MouseButton::Right}, {2, MouseButton::Middle}, {2, MouseButton::Other},
               {4, MouseButton::Left},  {24, MouseButton::Left},  {0, MouseButton::Left},
               {25, MouseButton::Left}};
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row) + " button " + std::to_string(int(c.button)));
    program(5, 3);
    r.lib.namePressed(c.row, c.button);
    EXPECT_EQ(r.p.state.program.LAYER_COUNT, 5);
    for (int k = 1; k <= 6; ++k) expectLayer(r.p.state.program.layer(k), layer(k));
    EXPECT_TRUE(r.c.visible);
    EXPECT_EQ(main.Text18.text, "");
  }
}

TEST_F(Pick, AnEmptyProgramGetsItsFirstLayer) {
  program(0, 1);
  r.lib.namePressed(3, MouseButton::Left);
  EXPECT_EQ(r.p.state.program.LAYER_COUNT, 1);
  EXPECT_EQ(r.p.state.program.NLAYER, 1);
  EXPECT_EQ(r.p.state.program.layer(1).MATERIAL, "m3");
  EXPECT_EQ(r.p.state.program.layer(1).DENSITY, 3.5F);
  EXPECT_EQ(main.tabp[1].text, "3.5 (m3)");
  EXPECT_EQ(main.Text18.text, "m3");
}

TEST_F(Pick, ARefusedPickLeavesEveryLayerAsItWas) {
  struct Case {
    const char* name;
    int layers;
    std::function<void(ProgramState&)> setUp;
    std::string_view text;
  } cases[] = {
      {"a program of 196 layers", 196, [](ProgramState&) {}, kProgramFullText},
      {"a run going on", 5, [](ProgramState& s) { s.RUNNING = 1; }, kRunActiveText},
      {"a density beyond the single range", 5,
       [](ProgramState& s) { s.LIB_DENSITY[1] = std::numeric_limits<float>::infinity(); },
       kLibraryValuesOutOfRange},
      {"a Z factor beyond the single range", 5,
       [](ProgramState& s) { s.LIB_ZFACTOR[1] = -std::numeric_limits<float>::infinity(); },
       kLibraryValuesOutOfRange},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    program(k.layers, 4);
    k.setUp(r.p.state);
    r.main.context().c.Text18.text = "before";
    r.p.dialogs.boxes.clear();
    r.lib.namePressed(1, MouseButton::Left);

    const LayerProgram& prog = r.p.state.program;
    EXPECT_EQ(prog.LAYER_COUNT, k.layers);
    for (int n = 1; n <= kMaxLayers; ++n) expectLayer(prog.layer(n), layer(n));
    ASSERT_EQ(r.p.dialogs.boxes.size(), 1U);
    EXPECT_EQ(r.p.dialogs.boxes[0].text.rfind(k.text, 0), 0U);
    EXPECT_EQ(main.Text18.text, "before");
    EXPECT_TRUE(r.c.visible);  // the operator may pick again once it can be taken
    r.p.state.RUNNING = 0;
    r.p.state.LIB_DENSITY[1] = 1.5F;
    r.p.state.LIB_ZFACTOR[1] = 0.1F;
  }
}

TEST_F(Pick, NothingIsPickedWhileTheRowsAreRefilled) {
  program(2, 1);
  // The file now holds the materials in another order: during the reload a
  // row may show another material than the operator saw, or half of one.
  r.library(test::materialBlock(3) + test::materialBlock(1) + test::materialBlock(2));
  // The pump counts on across loads, so the hooks are keyed from here. Fields 1 and 2 are the
  // first block's name and density, 36 is the second block's density, and 102 = 3 * 34 is the last
  // field, when the load is still not over.
  const int firstLoad = r.pump.calls;
  for (int field : {1, 2, 36, 102}) {
    r.pump.at[firstLoad + field] = [&] {
      r.lib.namePressed(1, MouseButton::Left);
      r.lib.valuePressed(1, MouseButton::Left);
    };
  }
  EXPECT_TRUE(Form_Load(r.lib.context()));
  EXPECT_EQ(r.pump.calls, firstLoad + 102);
  EXPECT_EQ(r.p.state.program.LAYER_COUNT, 2);
  EXPECT_EQ(r.lib.library().LIB_SEL, 0);
  EXPECT_TRUE(r.c.visible);
  r.lib.namePressed(1, MouseButton::Left);
  // The same press is taken once the load is over and gives m3, now the first material of the
  // file.
  EXPECT_EQ(r.p.state.program.layer(1).MATERIAL, "m3");
}

}  // namespace
}  // namespace vzr
