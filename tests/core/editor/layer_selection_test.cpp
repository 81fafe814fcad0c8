#include "editor/layer_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/main_window.h"
#include "support/fakes.h"
#include "support/programs.h"

namespace vzr {
namespace {

constexpr Rgb kGrey{192, 192, 192};
constexpr Rgb kMenuOpen{200, 200, 200};
constexpr Rgb kRunGreen{100, 255, 100};

// The main window after start-up with twenty distinct layers (layer k has
// threshold 100k and material "m<k>"), page 1 on display.
class Selection : public ::testing::Test {
 protected:
  // showTab must come before the scroll: it sets the scroll range from the twenty layers, giving
  // pages 0 to 2, and page 1 is only then within reach.
  Selection() {
    w.startUp();
    test::fillDistinct(p.state, 20);
    w.showTab();
    w.scrollChanged(1);
  }
  const Control& label(int r) const { return w.controls().Labeln[static_cast<std::size_t>(r)]; }
  Control& label(int r) { return w.context().c.Labeln[static_cast<std::size_t>(r)]; }
  const MainControls& c() const { return w.controls(); }
  int redraws() const {
    return static_cast<int>(std::count(p.pic1.calls.begin(), p.pic1.calls.end(), "clear"));
  }

  test::TempDir dir;
  test::FakePlatform p{dir.path()};
  MainWindow w{p.state, p.services()};
};

TEST_F(Selection, LeftButtonMakesTheRowsLayerCurrentAndClearsTheRunLog) {
  p.state.TAKT_GO = 75;
  // Elapsed time is kept as a fraction of a day, so 75 seconds are 75 / 86400.
  p.state.T_ACCUM = 75.0 / 86400.0;
  p.state.THICK_LOG[2] = 900;
  w.rowLabelPressed(4, MouseButton::Left);

  EXPECT_EQ(p.state.program.CUR_LAYER, 12);
  EXPECT_EQ(p.state.SELROW, 4);
  EXPECT_TRUE(label(4).border);
  EXPECT_EQ(label(4).background, kGrey);
  EXPECT_EQ(p.state.TAKT_GO, 0);
  EXPECT_EQ(p.state.T_ACCUM, 0.0);
  EXPECT_EQ(p.state.MEASHUREMENT, kFalse);
  EXPECT_EQ(c().Text14.text, "1200");
  EXPECT_EQ(c().Text17.text, "1200");
  EXPECT_TRUE(c().Text18.visible);
  EXPECT_EQ(c().Text18.text, "m12");
  // An empty grid with the new layer's red lines and no samples.
  EXPECT_EQ(p.pic1.calls.back(), "line 0 480 4800 480 #ff0000 w3");
  EXPECT_EQ(p.pic2.calls.back(), "line 0 1200 4800 1200 #ff0000 w3");

  // The next selection takes the border from the previous row.
  w.rowLabelPressed(7, MouseButton::Left);
  EXPECT_EQ(p.state.program.CUR_LAYER, 15);
  EXPECT_FALSE(label(4).border);
  EXPECT_TRUE(label(7).border);
  EXPECT_EQ(c().Text18.text, "m15");
}

TEST_F(Selection, TheBorderLastsUntilTheNextRefresh) {
  w.rowLabelPressed(2, MouseButton::Left);
  ASSERT_TRUE(label(2).border);
  w.scrollChanged(0);
  EXPECT_FALSE(label(2).border);
  // Row 2 now shows layer 2, yet layer 10 stays current: scrolling moves neither CUR_LAYER nor
  // SELROW.
  EXPECT_EQ(p.state.program.CUR_LAYER, 10);
  EXPECT_EQ(p.state.SELROW, 2);
}

TEST_F(Selection, RightButtonPopsUpTheMenuOverAHighlightedLabel) {
  label(3).background = kRunGreen;  // whatever colour the label had is restored
  p.state.TAKT_GO = 40;
  std::vector<Rgb> whileOpen;
  p.popup.whileOpen = [&] { whileOpen.push_back(label(3).background); };
  const int before = redraws();
  w.rowLabelPressed(3, MouseButton::Right);

  EXPECT_EQ(p.popup.shown, 1);
  EXPECT_EQ(whileOpen, std::vector<Rgb>{kMenuOpen});
  EXPECT_EQ(label(3).background, kRunGreen);
  EXPECT_EQ(p.state.program.CUR_LAYER, 11);
  EXPECT_EQ(p.state.SELROW, 3);
  EXPECT_FALSE(label(3).border);
  // No selection of the left button: the log stays; the new layer is shown
  // under the port selector and on the plots (EveryButtonShowsTheLayerItMakesCurrent).
  EXPECT_EQ(p.state.TAKT_GO, 40);
  EXPECT_EQ(redraws(), before + 1);
  EXPECT_EQ(c().Text14.text, "1100");
  EXPECT_EQ(c().Text18.text, "m11");
  EXPECT_FALSE(c().Text18.visible);  // shown from the first selection with the left button
}

bool hasRedLine(const test::RecordingCanvas& pic) {
  return std::any_of(pic.calls.begin(), pic.calls.end(),
                     [](const std::string& call) { return call.find("#ff0000") != call.npos; });
}

TEST_F(Selection, EveryButtonShowsTheLayerItMakesCurrent) {
  // Layer 12 has no threshold, so its plots have no red lines.
  p.state.program.layer(12).THRESHOLD = 0;
  for (MouseButton b : {MouseButton::Right, MouseButton::Middle, MouseButton::Other}) {
    SCOPED_TRACE(static_cast<int>(b));
    w.rowLabelPressed(2, MouseButton::Left);  // layer 10, threshold 1000
    ASSERT_TRUE(hasRedLine(p.pic1));
    p.state.TAKT_GO = 40;
    p.pic1.calls.clear();

    w.rowLabelPressed(4, b);
    EXPECT_EQ(p.state.program.CUR_LAYER, 12);
    EXPECT_EQ(c().Text14.text, "0");
    EXPECT_EQ(c().Text18.text, "m12");
    ASSERT_FALSE(p.pic1.calls.empty());
    EXPECT_EQ(p.pic1.calls.front(), "clear");
    EXPECT_FALSE(hasRedLine(p.pic1));
    EXPECT_EQ(p.state.TAKT_GO, 40);  // only the left button clears the log

    p.pic1.calls.clear();
    w.rowLabelPressed(3, b);
    EXPECT_EQ(c().Text14.text, "1100");
    EXPECT_EQ(c().Text18.text, "m11");
    EXPECT_TRUE(hasRedLine(p.pic1));
  }
}

TEST_F(Selection, TheChosenItemRunsBeforeTheColourComesBack) {
  std::vector<int> countsWhenOpen;
  p.popup.whileOpen = [&] { countsWhenOpen.push_back(p.state.program.LAYER_COUNT); };
  p.popup.answers = {LayerMenuItem::dellayer};
  label(3).background = kRunGreen;
  w.rowLabelPressed(3, MouseButton::Right);

  // The count was still 20 with the menu open, so the removal runs after the menu has closed.
  EXPECT_EQ(countsWhenOpen, std::vector<int>{20});
  EXPECT_EQ(p.state.program.LAYER_COUNT, 19);
  EXPECT_EQ(c().Labeln[3].text, "11");  // the old layer 12 moved up
  EXPECT_EQ(c().tabporthic[3].text, "1200");
  // The removal's refresh turned it grey; the remembered colour came back after it.
  EXPECT_EQ(label(3).background, kRunGreen);
}

TEST_F(Selection, PressesAreIgnoredWhileAMeasurementRuns) {
  // Must precede the flag below: a left press resets MEASHUREMENT, and it also gives the row and
  // layer that have to survive, 5 and 13.
  w.rowLabelPressed(5, MouseButton::Left);
  p.state.MEASHUREMENT = kTrue;
  p.state.TAKT_GO = 30;
  label(5).background = kRunGreen;
  // Taken after the label is coloured, so a press that only repaints the label would also be
  // noticed.
  const MainControls before = c();
  const int redrawsBefore = redraws();
  for (MouseButton b : {MouseButton::Left, MouseButton::Right, MouseButton::Middle}) {
    for (int r = 1; r <= 8; ++r) w.rowLabelPressed(r, b);
  }
  EXPECT_EQ(p.popup.shown, 0);
  EXPECT_TRUE(c() == before);
  EXPECT_EQ(p.state.program.CUR_LAYER, 13);
  EXPECT_EQ(p.state.SELROW, 5);
  EXPECT_EQ(p.state.TAKT_GO, 30);
  EXPECT_EQ(p.state.MEASHUREMENT, kTrue);
  EXPECT_EQ(redraws(), redrawsBefore);
}

TEST_F(Selection, OtherButtonsMoveTheCurrentLayerWithoutSelectingIt) {
  w.rowLabelPressed(1, MouseButton::Left);
  p.state.TAKT_GO = 30;
  w.rowLabelPressed(6, MouseButton::Middle);
  EXPECT_EQ(p.state.program.CUR_LAYER, 14);
  EXPECT_EQ(p.state.SELROW, 1);
  EXPECT_TRUE(label(1).border);
  EXPECT_FALSE(label(6).border);
  EXPECT_EQ(p.state.TAKT_GO, 30);
  EXPECT_EQ(c().Text14.text, "1400");
  EXPECT_EQ(c().Text18.text, "m14");

  // A press that leaves the current layer as it is changes nothing.
  const MainControls before = c();
  const int redrawsBefore = redraws();
  for (MouseButton b : {MouseButton::Middle, MouseButton::Other, MouseButton::Right}) {
    w.rowLabelPressed(6, b);
    EXPECT_EQ(p.state.program.CUR_LAYER, 14);
    EXPECT_EQ(p.state.SELROW, b == MouseButton::Right ? 6 : 1);
    EXPECT_EQ(c().Text14, before.Text14);
  }
  EXPECT_EQ(redraws(), redrawsBefore);
}

TEST_F(Selection, RowsOutsideTheTableAndAMissingMenuAreHarmless) {
  const MainControls before = c();
  // Valid rows are 1 to 8; 0 and 9 are the nearest values on either side.
  for (int r : {0, 9, -1, 100}) {
    w.rowLabelPressed(r, MouseButton::Left);
    w.rowLabelPressed(r, MouseButton::Right);
  }
  EXPECT_TRUE(c() == before);
  EXPECT_EQ(p.state.program.CUR_LAYER, 1);

  // With no menu to open, the right press still selects the layer and leaves the label in its
  // normal grey.
  w.context().svc.popup = nullptr;
  w.rowLabelPressed(2, MouseButton::Right);
  EXPECT_EQ(p.state.program.CUR_LAYER, 10);
  EXPECT_EQ(label(2).background, kGrey);
}

TEST_F(Selection, ThePlaceholderOfAnEmptyProgramSelectsLayerOne) {
  test::FakePlatform fresh(dir.path());
  MainWindow empty{fresh.state, fresh.services()};
  empty.startUp();
  // A value left over from elsewhere; the press must replace it with 8 * 0 + 1, although the
  // program has no layer 1 yet.
  fresh.state.program.CUR_LAYER = 7;
  empty.rowLabelPressed(1, MouseButton::Left);
  EXPECT_EQ(fresh.state.program.CUR_LAYER, 1);
  EXPECT_TRUE(empty.controls().Labeln[1].border);
  EXPECT_EQ(empty.controls().Text14.text, "0");
  // No layer, so no red lines: the last drawing is the grid.
  EXPECT_EQ(fresh.pic1.calls.back(), "line 0 2400 4800 2400 #3c3ca0 w1");
}

}  // namespace
}  // namespace vzr
