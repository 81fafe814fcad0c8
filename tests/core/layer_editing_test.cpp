/*
 * Checks inserting a layer before the current one, on a program whose records can be told apart.
 * The fixture fills the records, a test calls insert_layer, and the result is compared with
 * distinct(k), so a lost, doubled or half-copied layer shows up. The controls and the number of
 * picture clears are checked as well. A full program has to come through with its records
 * unchanged.
 */
#include "editor/layer_editing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/fakes.h"

namespace vzr {
namespace {

// A program of n layers whose values tell them apart: layer k has material
// "m<k>", thickness k, threshold 100k, density k + 0.5, Z 2k, KGF 90 + k, and
// every odd layer was started.
class InsertLayer : public ::testing::Test {
 protected:
  InsertLayer() {
    INIT_LAYERS(p.state);
    p.state.RATE_SCALE = 5.0F;
    p.state.SCALE_THICK = p.state.SCALE_RATE = p.state.SCALE_TIME = 1;
  }
  void layers(int n, int current) {
    LayerProgram& prog = p.state.program;
    prog.NLAYER = prog.LAYER_COUNT = static_cast<std::int16_t>(n);
    prog.CUR_LAYER = static_cast<std::int16_t>(current);
    // Records past n are filled too: an insert behind the last layer (n 5, current 6) then meets a
    // known record, and a full program can be compared up to kMaxLayers.
    for (int k = 1; k <= kMaxLayers; ++k) prog.layer(k) = distinct(k);
  }
  static LayerRecord distinct(int k) {
    LayerRecord l;
    l.MATERIAL = "m" + std::to_string(k);
    l.THICK = static_cast<std::int16_t>(k);
    l.THRESHOLD = static_cast<std::int16_t>(100 * k);
    l.DENSITY = static_cast<float>(k) + 0.5F;
    l.ZFACTOR = 2.0F * static_cast<float>(k);
    l.KGF = 90.0F + static_cast<float>(k);
    l.STARTED = toFlag(k % 2 == 1);
    return l;
  }
  static void expectSame(const LayerRecord& a, const LayerRecord& b) {
    EXPECT_EQ(a.MATERIAL, b.MATERIAL);
    EXPECT_EQ(a.THICK, b.THICK);
    EXPECT_EQ(a.THRESHOLD, b.THRESHOLD);
    EXPECT_EQ(a.DENSITY, b.DENSITY);
    EXPECT_EQ(a.ZFACTOR, b.ZFACTOR);
    EXPECT_EQ(a.KGF, b.KGF);
    EXPECT_EQ(a.STARTED, b.STARTED);
  }
  int redraws() const {
    return static_cast<int>(std::count(p.pic1.calls.begin(), p.pic1.calls.end(), "clear"));
  }

  // p comes before ctx because members are initialised in the order they are declared, and ctx is
  // built from p.
  test::FakePlatform p;
  MainContext ctx{p.state, p.controls, p.services(), {}};
};

TEST_F(InsertLayer, ShiftsTheFollowingLayersAndGivesTheNewOneTheDefaults) {
  struct Case {
    int n;
    int current;
  } cases[] = {{5, 3}, {5, 1}, {5, 6}, {0, 1}, {195, 100}, {12, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE("n " + std::to_string(c.n) + " current " + std::to_string(c.current));
    test::FakePlatform fresh;
    // The controls are reset so that a row marked by one case is not found in the next. The
    // picture's calls are not reset, hence the count taken in before.
    p.controls = fresh.controls;
    layers(c.n, c.current);
    const int before = redraws();
    insert_layer(ctx);

    const LayerProgram& prog = p.state.program;
    EXPECT_EQ(prog.LAYER_COUNT, c.n + 1);
    EXPECT_EQ(prog.NLAYER, c.n + 1);
    EXPECT_EQ(prog.CUR_LAYER, c.current);
    for (int k = 1; k < c.current; ++k) expectSame(prog.layer(k), distinct(k));
    // For n 5 and current 3, layers 4 to 6 must equal the former 3 to 5; for current 6 the range
    // is empty.
    for (int k = c.current + 1; k <= c.n + 1; ++k) expectSame(prog.layer(k), distinct(k - 1));
    const LayerRecord& added = prog.layer(c.current);
    EXPECT_EQ(added.MATERIAL, "m" + std::to_string(c.current));  // the library writes it
    EXPECT_EQ(added.THICK, 0);
    EXPECT_EQ(added.THRESHOLD, 0);
    EXPECT_EQ(added.DENSITY, 0.0F);
    EXPECT_EQ(added.ZFACTOR, 1.0F);
    EXPECT_EQ(added.KGF, 100.0F);
    EXPECT_EQ(added.STARTED, kFalse);

    for (int r = 1; r <= kRowsPerPage; ++r)
      EXPECT_EQ(p.controls.tabp[static_cast<std::size_t>(r)].tooltip, r == c.current ? "1" : "")
          << "row " << r;
    EXPECT_EQ(p.controls.Text14.text, "0");
    // With n + 1 layers now, this is (count - 1) / kRowsPerPage, so a page that is just full adds
    // no further one.
    EXPECT_EQ(p.controls.VSK.max, c.n / kRowsPerPage);
    EXPECT_GT(redraws(), before);
  }
}

TEST_F(InsertLayer, AFullProgramIsLeftAsItWas) {
  layers(kInsertLimit, 10);
  insert_layer(ctx);
  const LayerProgram& prog = p.state.program;
  EXPECT_EQ(prog.LAYER_COUNT, kInsertLimit);
  EXPECT_EQ(prog.NLAYER, kInsertLimit);
  for (int k = 1; k <= kMaxLayers; ++k) expectSame(prog.layer(k), distinct(k));
  EXPECT_EQ(p.controls.tabp[2].tooltip, "");
  // The current-layer box and the plots still follow the current layer.
  EXPECT_EQ(p.controls.Text14.text, "1000");
  EXPECT_EQ(redraws(), 1);
}

}  // namespace
}  // namespace vzr
