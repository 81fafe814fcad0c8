/*
 * Checks inserting and removing layers at two levels: insert_layer called straight on a context,
 * then the same actions through the main window's row labels, pop-up menu and menu bar. The
 * programs are filled with layers that differ by number, so comparing a slot with distinctLayer(k)
 * tells which layer has moved where. The current layer links the steps: a right click sets it, an
 * insertion puts the new layer in its place, and a pick in the library then fills that place. It
 * may lie one past the last layer, where insertion appends and removal does nothing.
 */
#include "editor/layer_editing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/main_window.h"
#include "support/fakes.h"
#include "support/programs.h"

namespace vzr {
namespace {

using test::distinctLayer;
using test::expectSameLayer;

int redraws(const test::RecordingCanvas& pic) {
  return static_cast<int>(std::count(pic.calls.begin(), pic.calls.end(), "clear"));
}

class InsertLayer : public ::testing::Test {
 protected:
  InsertLayer() {
    INIT_LAYERS(p.state);
    p.state.RATE_SCALE = 5.0F;
    p.state.SCALE_THICK = p.state.SCALE_RATE = p.state.SCALE_TIME = 1;
  }
  void layers(int n, int current) {
    test::fillDistinct(p.state, n);
    p.state.program.CUR_LAYER = static_cast<std::int16_t>(current);
  }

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
    // Fresh controls for each case: a tooltip left on a row by the case before would fail the
    // check of the tooltips below.
    p.controls = fresh.controls;
    layers(c.n, c.current);
    const int before = redraws(p.pic1);
    insert_layer(ctx);

    const LayerProgram& prog = p.state.program;
    EXPECT_EQ(prog.LAYER_COUNT, c.n + 1);
    EXPECT_EQ(prog.NLAYER, c.n + 1);
    EXPECT_EQ(prog.CUR_LAYER, c.current);
    for (int k = 1; k < c.current; ++k) expectSameLayer(prog.layer(k), distinctLayer(k));
    // With 5 layers and layer 3 current, slots 4 to 6 must hold the old layers 3 to 5. With the
    // current layer one past the end ({5, 6}, {0, 1}) nothing moves and this loop is empty.
    for (int k = c.current + 1; k <= c.n + 1; ++k)
      expectSameLayer(prog.layer(k), distinctLayer(k - 1));
    const LayerRecord& added = prog.layer(c.current);
    EXPECT_EQ(added.MATERIAL, "m" + std::to_string(c.current));  // the library writes it
    EXPECT_EQ(added.THICK, 0);
    EXPECT_EQ(added.THRESHOLD, 0);
    EXPECT_EQ(added.DENSITY, 0.0F);
    EXPECT_EQ(added.ZFACTOR, 1.0F);
    EXPECT_EQ(added.KGF, 100.0F);
    EXPECT_EQ(added.STARTED, kFalse);

    // Page 0 is shown, so a current layer of 1 to 8 marks its own row, while 9 and 100 mark none.
    for (int r = 1; r <= kRowsPerPage; ++r)
      EXPECT_EQ(p.controls.tabp[static_cast<std::size_t>(r)].tooltip, r == c.current ? "1" : "")
          << "row " << r;
    EXPECT_EQ(p.controls.Text14.text, "0");
    // Pages count from 0, so n + 1 layers need n / 8 as the last page: 12 layers become 13 on
    // pages 0 and 1, 195 become 196 on pages 0 to 24.
    EXPECT_EQ(p.controls.VSK.max, c.n / kRowsPerPage);
    EXPECT_GT(redraws(p.pic1), before);
  }
}

TEST_F(InsertLayer, AFullProgramIsLeftAsItWas) {
  layers(kInsertLimit, 10);
  insert_layer(ctx);
  const LayerProgram& prog = p.state.program;
  EXPECT_EQ(prog.LAYER_COUNT, kInsertLimit);
  EXPECT_EQ(prog.NLAYER, kInsertLimit);
  // Runs to kMaxLayers, not to the count, so the slots behind the last layer are shown to be
  // untouched too.
  for (int k = 1; k <= kMaxLayers; ++k) expectSameLayer(prog.layer(k), distinctLayer(k));
  EXPECT_EQ(p.controls.tabp[2].tooltip, "");
  // Told, so that the caller does not give the current layer a material.
  ASSERT_EQ(p.dialogs.boxes.size(), 1U);
  EXPECT_EQ(p.dialogs.boxes[0].text, kProgramFullText);
  EXPECT_EQ(p.dialogs.boxes[0].title, kProgramFullTitle);
  EXPECT_EQ(redraws(p.pic1), 0);
}

// The material library window as the main window sees it: shown by
// "Вставить"; a pick inserts a layer and fills it with the material.
class FakeLibrary : public LibraryWindowCalls {
 public:
  explicit FakeLibrary(MainWindow& w) : w_(w) {}
  void show() override { ++shows; }
  // The order matters: insertLayer first makes room at the current place, so current() is then the
  // new layer. If the program is full nothing is inserted and the material lands on the layer that
  // was there. The record is written directly, so the table and the boxes are shown again.
  void pick(const std::string& name, float density, float z) {
    w_.insertLayer();
    LayerRecord& layer = w_.state().current();
    layer.MATERIAL = name;
    layer.DENSITY = density;
    layer.ZFACTOR = z;
    w_.showTab();
    w_.showCurrentLayer();
  }
  int shows = 0;

 private:
  MainWindow& w_;
};

// The main window after start-up, with a library window and the pop-up menu.
class LayerMenu : public ::testing::Test {
 protected:
  LayerMenu() {
    w.startUp();
    w.context().library = &library;
  }
  void program(int n) {
    test::fillDistinct(p.state, n);
    w.showTab();
  }
  // A right click on the label of row r with `item` chosen from the pop-up.
  void popUp(int r, std::optional<LayerMenuItem> item) {
    // Queued before the click, because the click itself asks the menu. An answer of nullopt still
    // makes the clicked layer the current one.
    p.popup.answers.push_back(item);
    w.rowLabelPressed(r, MouseButton::Right);
  }
  const LayerProgram& prog() const { return p.state.program; }
  const MainControls& c() const { return w.controls(); }

  test::TempDir dir;
  test::FakePlatform p{dir.path()};
  MainWindow w{p.state, p.services()};
  FakeLibrary library{w};
};

TEST_F(LayerMenu, TheFirstLayerOfAnEmptyProgram) {
  ASSERT_EQ(c().Labeln[1].text, "0");
  popUp(1, LayerMenuItem::inslayer);
  EXPECT_EQ(library.shows, 1);
  EXPECT_EQ(prog().LAYER_COUNT, 0);  // nothing until a material is picked

  library.pick("sio2", 2.2F, 1.1F);
  EXPECT_EQ(prog().LAYER_COUNT, 1);
  EXPECT_EQ(prog().NLAYER, 1);
  EXPECT_EQ(prog().CUR_LAYER, 1);
  EXPECT_EQ(c().Labeln[1].text, "1");
  EXPECT_EQ(c().tabp[1].text, "2.2 (sio2)");
  EXPECT_EQ(c().tabz[1].text, "1.1");
  EXPECT_EQ(c().tabkgf[1].text, "100");
}

TEST_F(LayerMenu, InsertBeforeTheThirdOfFiveLayers) {
  program(5);
  popUp(3, LayerMenuItem::inslayer);
  library.pick("ti02", 4.0F, 0.5F);
  ASSERT_EQ(prog().LAYER_COUNT, 6);
  for (int k = 1; k <= 2; ++k) expectSameLayer(prog().layer(k), distinctLayer(k));
  for (int k = 4; k <= 6; ++k) expectSameLayer(prog().layer(k), distinctLayer(k - 1));
  const LayerRecord& added = prog().layer(3);
  EXPECT_EQ(added.MATERIAL, "ti02");
  EXPECT_EQ(added.DENSITY, 4.0F);
  EXPECT_EQ(added.ZFACTOR, 0.5F);
  EXPECT_EQ(added.THRESHOLD, 0);
  EXPECT_EQ(added.KGF, 100.0F);
  EXPECT_EQ(c().tabp[3].tooltip, "1");
}

// The row stays selected while the page changes, and the layer removed is the one now shown in
// that row. In the second case row 4 of page 1 is layer 12, but after the return to page 0 layer 4
// goes. In the third, row 4 of page 1 would be layer 12 of 10: nothing is removed, the current
// layer stays 4, and the plots are still drawn again.
TEST_F(LayerMenu, RemovesTheLayerInTheSelectedRowOfThePageShown) {
  struct Case {
    const char* name;
    int n;
    int selectPage;  // page on display at the right click on row `row`
    int row;
    int removePage;  // page on display when "Убрать" is chosen from the menu bar
    int removed;     // layer removed, 0 for none
  } cases[] = {
      {"the only layer", 1, 0, 1, 0, 1},
      {"layer 12, then page 0", 20, 1, 4, 0, 4},
      {"row 4, then a last page of two", 10, 0, 4, 1, 0},
      {"the last layer", 5, 0, 5, 0, 5},
      {"the first of 195", 195, 0, 1, 0, 1},
      {"the last of 195", 195, 24, 3, 24, 195},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    program(k.n);
    w.scrollChanged(k.selectPage);
    popUp(k.row, std::nullopt);  // selects without choosing anything
    ASSERT_EQ(prog().CUR_LAYER, 8 * k.selectPage + k.row);
    w.scrollChanged(k.removePage);
    const int redrawsBefore = redraws(p.pic1);
    w.layerMenuChosen(LayerMenuItem::dellayer);

    EXPECT_GT(redraws(p.pic1), redrawsBefore);
    if (k.removed == 0) {
      EXPECT_EQ(prog().LAYER_COUNT, k.n);
      EXPECT_EQ(prog().CUR_LAYER, 8 * k.selectPage + k.row);
      for (int i = 1; i <= k.n; ++i) expectSameLayer(prog().layer(i), distinctLayer(i));
      continue;
    }
    EXPECT_EQ(prog().LAYER_COUNT, k.n - 1);
    EXPECT_EQ(prog().NLAYER, k.n - 1);
    EXPECT_EQ(prog().CUR_LAYER, k.removed);
    for (int i = 1; i < k.removed; ++i) expectSameLayer(prog().layer(i), distinctLayer(i));
    for (int i = k.removed; i < k.n; ++i) expectSameLayer(prog().layer(i), distinctLayer(i + 1));
  }
}

TEST_F(LayerMenu, RemovalShowsTheLayerThatIsCurrentNow) {
  program(5);
  popUp(2, LayerMenuItem::dellayer);  // layer 3 moves up into the current place
  EXPECT_EQ(prog().CUR_LAYER, 2);
  EXPECT_EQ(c().Text14.text, "300");
  EXPECT_EQ(c().Text18.text, "m3");

  // Removing the last layer (once 5) leaves no layer at the current place:
  // nothing to show, though its slot keeps the values.
  popUp(4, std::nullopt);
  ASSERT_EQ(c().Text14.text, "500");
  // Emptied so that front() is the first call of the coming redraw.
  p.pic1.calls.clear();
  w.layerMenuChosen(LayerMenuItem::dellayer);
  ASSERT_EQ(prog().LAYER_COUNT, 3);
  EXPECT_EQ(prog().CUR_LAYER, 4);
  EXPECT_EQ(c().Text14.text, "0");
  EXPECT_EQ(c().Text18.text, "");
  EXPECT_EQ(p.pic1.calls.front(), "clear");
  // With no layer at the current place the redraw must contain no call in #ff0000.
  EXPECT_TRUE(std::none_of(p.pic1.calls.begin(), p.pic1.calls.end(), [](const std::string& call) {
    return call.find("#ff0000") != call.npos;
  }));
}

TEST_F(LayerMenu, RemovingTheOnlyLayerLeavesTheEmptyTable) {
  program(1);
  popUp(1, LayerMenuItem::dellayer);
  EXPECT_EQ(prog().LAYER_COUNT, 0);
  EXPECT_EQ(prog().NLAYER, 0);
  EXPECT_EQ(c().Text14.text, "0");
  EXPECT_EQ(c().Labeln[1].text, "0");
  // Row 1 keeps its label, with 0 in it, even when there are no layers; without it there would be
  // nothing to right-click for the first insertion.
  EXPECT_TRUE(c().Labeln[1].visible);
  EXPECT_FALSE(c().tabporthic[1].visible);
  // Nothing is left to remove.
  w.layerMenuChosen(LayerMenuItem::dellayer);
  EXPECT_EQ(prog().LAYER_COUNT, 0);
  EXPECT_EQ(prog().NLAYER, 0);
}

TEST_F(LayerMenu, AfterRemovingTheLastLayerAnInsertAppends) {
  program(10);
  w.scrollChanged(1);
  popUp(2, LayerMenuItem::dellayer);  // layer 10
  ASSERT_EQ(prog().LAYER_COUNT, 9);
  ASSERT_EQ(prog().CUR_LAYER, 10);  // one past the end

  // Nothing more is removed from the menu bar while the current layer lies
  // beyond the end, even where the selected row shows a layer.
  w.scrollChanged(0);
  ASSERT_EQ(c().Labeln[2].text, "2");
  // Row 2 of page 0 shows layer 2, but the current layer 10 is past the end of 9, and that alone
  // stops the removal.
  w.layerMenuChosen(LayerMenuItem::dellayer);
  EXPECT_EQ(prog().LAYER_COUNT, 9);
  EXPECT_EQ(prog().CUR_LAYER, 10);

  w.layerMenuChosen(LayerMenuItem::inslayer);
  library.pick("mgf2", 1.38F, 1.0F);
  EXPECT_EQ(prog().LAYER_COUNT, 10);
  for (int k = 1; k <= 9; ++k) expectSameLayer(prog().layer(k), distinctLayer(k));
  EXPECT_EQ(prog().layer(10).MATERIAL, "mgf2");
  w.scrollChanged(1);
  EXPECT_EQ(c().Labeln[2].text, "10");
  EXPECT_EQ(c().tabp[2].text, "1.38 (mgf2)");
}

// 195 layers still take one more: the new layer goes to slot 195 and the old one moves to 196. At
// 196 insertion is refused.
TEST_F(LayerMenu, TheLimitOfInsertion) {
  program(195);
  w.scrollChanged(24);
  popUp(3, LayerMenuItem::inslayer);  // layer 195
  library.pick("a", 1.0F, 1.0F);
  EXPECT_EQ(prog().LAYER_COUNT, 196);
  EXPECT_EQ(prog().layer(195).MATERIAL, "a");
  expectSameLayer(prog().layer(196), distinctLayer(195));

  // A full program keeps its layers; the pick only renames the current one.
  library.pick("b", 2.0F, 2.0F);
  EXPECT_EQ(prog().LAYER_COUNT, 196);
  EXPECT_EQ(prog().layer(195).MATERIAL, "b");
  expectSameLayer(prog().layer(196), distinctLayer(195));
}

TEST_F(LayerMenu, EmptyItemAndInsertWithoutALibraryChangeNothing) {
  program(12);
  w.scrollChanged(1);
  popUp(2, std::nullopt);
  // Taken after the right click, which has already selected layer 10 in row 2; the later click on
  // the same row then changes nothing.
  const MainControls before = c();
  const int redrawsBefore = redraws(p.pic1);

  w.layerMenuChosen(LayerMenuItem::em);
  popUp(2, LayerMenuItem::em);
  w.context().library = nullptr;
  w.layerMenuChosen(LayerMenuItem::inslayer);

  EXPECT_TRUE(c() == before);
  EXPECT_EQ(redraws(p.pic1), redrawsBefore);
  EXPECT_EQ(prog().LAYER_COUNT, 12);
  EXPECT_EQ(prog().CUR_LAYER, 10);
  EXPECT_EQ(library.shows, 0);
}

}  // namespace
}  // namespace vzr
