/*
 * Tests how text typed into the layer table and the calibration box reaches the program. The first
 * fixture calls the threshold handler directly on controls filled by hand; the others drive a
 * whole main window through its edit and leave calls. Thresholds are stored while typing, Z and
 * geometric factors on leaving the cell, and the calibration coefficient on leaving only after an
 * edit; density text is never stored. A row stands for layer 8 * page + row, so row 3 on page 1 is
 * layer 11.
 */
#include "editor/field_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "support/fakes.h"
#include "support/programs.h"

namespace vzr {
namespace {

// Twenty layers, page 1 on display, current layer 2 with threshold 300.
class ThresholdCell : public ::testing::Test {
 protected:
  ThresholdCell() {
    INIT_LAYERS(p.state);
    p.state.program.NLAYER = p.state.program.LAYER_COUNT = 20;
    p.state.program.CUR_LAYER = 2;
    p.state.program.layer(2).THRESHOLD = 300;
    p.state.program.layer(11).THRESHOLD = 40;
    p.state.SCALE_THICK = p.state.SCALE_RATE = p.state.SCALE_TIME = 1;
    // The scale starts at 8 because a handled edit sets it to 5; a scale still at 8 shows that the
    // edit was ignored.
    p.state.RATE_SCALE = 8.0F;
    p.controls.Label18.text = "8";
    p.controls.VSK.max = 2;
    p.controls.VSK.value = 1;
  }
  // The operator leaves `text` in the threshold cell of row r.
  void enter(int r, const std::string& text) {
    // The handler is given only the row and takes the text from the control, so the text must be
    // in place first.
    p.controls.tabporthic[static_cast<std::size_t>(r)].text = text;
    thresholdCellChanged(ctx, r);
  }
  const std::string& cell(int r) const {
    return p.controls.tabporthic[static_cast<std::size_t>(r)].text;
  }
  int threshold(int k) const { return p.state.program.layer(k).THRESHOLD; }

  test::FakePlatform p;
  MainContext ctx{p.state, p.controls, p.services(), {}};
};

TEST_F(ThresholdCell, StoresEveryKeystrokeIntoTheLayerOfTheRow) {
  for (const char* typed : {"1", "12", "120", "1200"}) {
    SCOPED_TRACE(typed);
    enter(3, typed);
    EXPECT_EQ(threshold(11), std::stoi(typed));
    EXPECT_EQ(cell(3), typed);
    // Layer 11 is being edited but layer 2 is current, so the current-layer boxes must stay at
    // 300.
    EXPECT_EQ(p.controls.Text14.text, "300");
    EXPECT_EQ(p.controls.Text17.text, "300");
  }
  // Layer 3 would change if the row number were used without the page.
  EXPECT_EQ(threshold(3), 0);
  EXPECT_EQ(threshold(2), 300);
}

// A comma counts as a decimal point and a second separator ends the number, so "1,5.3" is read as
// 1.5 and rounds to 2. Blanks are dropped even between digits, and text without a leading number
// gives 0. The cell is then rewritten from the stored integer, so a negative zero loses its minus.
TEST_F(ThresholdCell, RewritesTheCellWithTheStoredInteger) {
  struct Case {
    const char* text;
    int stored;
    const char* shown;
  } cases[] = {
      {"250.5", 250, "250"},
      {"251.5", 252, "252"},
      {"250,5", 250, "250"},
      {"251,5", 252, "252"},
      {"1,5.3", 2, "2"},
      {"-0,5", 0, "0"},
      {"12abc", 12, "12"},
      {"abc", 0, "0"},
      {"-", 0, "0"},
      {"1.", 1, "1"},
      {"-40", -40, "-40"},
      {" 7 5 ", 75, "75"},
      {"32767", 32767, "32767"},
      {"-32768", -32768, "-32768"},
      {"32767.4", 32767, "32767"},
      {"-0.4", 0, "0"},
      {"2e3", 2000, "2000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    enter(3, c.text);
    EXPECT_EQ(threshold(11), c.stored);
    EXPECT_EQ(cell(3), c.shown);
  }
}

// The range is checked after rounding: 32767.5 becomes 32768 and is refused, while 32767.4 fits. A
// refused number leaves the old threshold, and the cell goes back to showing it.
TEST_F(ThresholdCell, KeepsTheThresholdWhenTheNumberDoesNotFit) {
  for (const char* text : {"32768", "-32769", "32767.5", "100000", "1e400", "-1e400"}) {
    SCOPED_TRACE(text);
    enter(3, "4000");
    enter(3, text);
    EXPECT_EQ(threshold(11), 4000);
    EXPECT_EQ(cell(3), "4000");
    EXPECT_EQ(p.state.RATE_SCALE, 5.0F);
  }
}

TEST_F(ThresholdCell, ResetsTheRateScaleAndRedrawsWithTheNewThreshold) {
  // Making the edited layer the current one is what lets the boxes and the plot follow the new
  // threshold.
  p.state.program.CUR_LAYER = 11;
  p.state.TAKT_GO = 2;
  p.state.THICK_LOG[2] = 600;
  enter(3, "1200");

  EXPECT_EQ(p.state.RATE_SCALE, 5.0F);
  EXPECT_EQ(p.controls.Label18.text, "5");
  EXPECT_EQ(p.controls.Text14.text, "1200");
  EXPECT_EQ(p.controls.Text17.text, "1200");
  ASSERT_FALSE(p.pic1.calls.empty());
  EXPECT_EQ(p.pic1.calls.front(), "clear");
  EXPECT_EQ(p.pic2.calls.front(), "clear");
  // 600 of 1200 lies halfway up to the red line at 480.
  EXPECT_EQ(p.pic1.calls.back(), "line 32 1440 32 2400 #fafa00 w2");
  // The height follows from the scale: 2400 - 600 / 1200 * (2400 - 480) = 1440.
  EXPECT_NE(std::find(p.pic1.calls.begin(), p.pic1.calls.end(), "point 32 1440 #ffff00 w2"),
            p.pic1.calls.end());
}

TEST_F(ThresholdCell, IgnoresRowsOutsideTheTableAndLayersBeyondTheSlots) {
  p.controls.tabporthic[0].text = "77";
  thresholdCellChanged(ctx, 0);
  thresholdCellChanged(ctx, 9);
  p.controls.VSK.value = 25;  // rows of page 25 would be layers 201..208
  enter(1, "77");
  // Neither the scale nor the plot was touched, so the handler returned before doing any of its
  // work.
  EXPECT_EQ(p.state.RATE_SCALE, 8.0F);
  EXPECT_TRUE(p.pic1.calls.empty());
  for (int k = 0; k <= kMaxLayers; ++k) EXPECT_NE(threshold(k), 77) << "layer " << k;
}

}  // namespace
}  // namespace vzr

namespace vzr {
namespace {

// The main window after start-up with twenty distinct layers, page 1 on
// display, layer 2 current: row 3 shows layer 11 (threshold 1100, density
// 11.5 with "m11", Z 22, geometric factor 101).
class Cells : public ::testing::Test {
 protected:
  // The layers are filled in after start-up and then shown, so the cells hold their text.
  // Scrolling to page 1 moves row 3 from layer 3 to layer 11.
  Cells() {
    w.startUp();
    test::fillDistinct(p.state, 20);
    w.showTab();
    w.scrollChanged(1);
    p.state.program.CUR_LAYER = 2;
  }
  // Returns the window's live control, not a copy, so a test sees each rewrite. A column other
  // than the first three falls through to tabkgf.
  Control& cell(CellColumn column, int r) {
    MainControls& c = w.context().c;
    RowControls& cells = column == CellColumn::tabporthic ? c.tabporthic
                         : column == CellColumn::tabp     ? c.tabp
                         : column == CellColumn::tabz     ? c.tabz
                                                          : c.tabkgf;
    return cells[static_cast<std::size_t>(r)];
  }
  // Keys typed into the threshold cell of row 3 as a line edit takes them:
  // each character goes in at the caret ('\b' deletes the one before it),
  // then the cell shows what the program made of it, caret where it says.
  void type(const std::string& keys) {
    for (char key : keys) {
      std::string text = cell(CellColumn::tabporthic, 3).text;
      if (key == '\b') {
        // A deletion with nothing before the caret is not an edit: the window is not called and
        // nothing is added to stored.
        if (caret == 0) continue;
        text.erase(--caret, 1);
      } else {
        text.insert(caret++, 1, key);
      }
      // The next key goes in at the caret the window returns, because the cell may have been
      // rewritten shorter or longer than the typed text.
      caret = w.cellEdited(CellColumn::tabporthic, 3, text, caret);
      stored.push_back(p.state.program.layer(11).THRESHOLD);
    }
  }
  LayerRecord& layer(int k) { return p.state.program.layer(k); }
  // Start-up and scrolling may already have drawn, so callers compare the count before and after a
  // step.
  int redraws() const {
    return static_cast<int>(std::count(p.pic1.calls.begin(), p.pic1.calls.end(), "clear"));
  }

  // The platform needs the folder's path and the window needs the platform, so the order of these
  // members must stay.
  test::TempDir dir;
  test::FakePlatform p{dir.path()};
  MainWindow w{p.state, p.services()};
  std::size_t caret = 0;
  std::vector<int> stored;
};

// Each key works on the cell as rewritten after the one before. After "1100." the cell shows 1100
// again, so a following 5 gives 11005; a lone minus becomes 0, so the 5 after it is positive. A
// digit typed before a single 0 replaces it: 1 gives 1, not 10. A second 0 after 11000 would make
// 110000, which does not fit, so 11000 is stored again.
TEST_F(Cells, TypingIntoAThresholdCellKeyByKey) {
  struct Case {
    const char* name;
    int threshold;  // of layer 11 before typing
    std::size_t caret;
    const char* keys;
    const char* shown;
    std::size_t caretAfter;
    std::vector<int> stored;  // after each key
  } cases[] = {
      {"1200 after a 0", 0, 1, "1200", "1200", 4, {1, 12, 120, 1200}},
      {"1200 before a 0", 0, 0, "1200", "1200", 4, {1, 12, 120, 1200}},
      {"a digit in the middle", 1100, 1, "5", "15100", 2, {15100}},
      {"a letter in the middle ends the number there", 1100, 2, "a5", "115", 3, {11, 115}},
      {"a point at the end", 1100, 4, ".5", "11005", 5, {1100, 11005}},
      {"a comma at the end", 1100, 4, ",5", "11005", 5, {1100, 11005}},
      {"a comma in the middle", 1100, 2, ",", "11", 2, {11}},
      {"beyond the 16-bit range", 1100, 4, "00", "11000", 5, {11000, 11000}},
      {"everything deleted, then 7", 1100, 4, "\b\b\b\b7", "7", 1, {110, 11, 1, 0, 7}},
      {"a minus in front", 1100, 0, "-", "-1100", 1, {-1100}},
      {"a lone minus", 0, 1, "\b-5", "5", 1, {0, 0, 5}},
      {"a zero in front", 1100, 0, "0", "1100", 0, {1100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layer(11).THRESHOLD = static_cast<std::int16_t>(c.threshold);
    // Shows the threshold just set, so that typing starts from a cell that agrees with the
    // program.
    w.showTab();
    ASSERT_EQ(cell(CellColumn::tabporthic, 3).text, std::to_string(c.threshold));
    caret = c.caret;
    stored.clear();
    type(c.keys);
    EXPECT_EQ(cell(CellColumn::tabporthic, 3).text, c.shown);
    EXPECT_EQ(caret, c.caretAfter);
    EXPECT_EQ(stored, c.stored);
    // The current-layer boxes keep showing the current layer's threshold.
    EXPECT_EQ(w.controls().Text14.text, "200");
    EXPECT_EQ(w.controls().Text17.text, "200");
  }
}

TEST_F(Cells, APastedThresholdIsRoundedHalfToEven) {
  struct Case {
    const char* pasted;
    int stored;
  } cases[] = {{"250.5", 250}, {"251.5", 252}, {"250,5", 250},   {"251,5", 252},
               {"12abc", 12},  {"abc", 0},     {"-0.5e3", -500}, {"-0,5e3", -500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pasted);
    const std::string text = c.pasted;
    w.cellEdited(CellColumn::tabporthic, 3, text, text.size());
    // Leaving the cell must not change what the edit has already stored.
    w.cellLeft(CellColumn::tabporthic, 3);
    EXPECT_EQ(layer(11).THRESHOLD, c.stored);
    EXPECT_EQ(cell(CellColumn::tabporthic, 3).text, std::to_string(c.stored));
  }
}

TEST_F(Cells, ZAndGeometricFactorsAreStoredOnLeaving) {
  struct Case {
    CellColumn column;
    const char* text;
    float stored;
    const char* shown;
  } cases[] = {
      {CellColumn::tabz, " 1.5 ", 1.5F, "1.5"},
      {CellColumn::tabz, "1,5", 1.5F, "1.5"},
      {CellColumn::tabz, "0,4", 0.4F, "0.4"},
      {CellColumn::tabz, "1,5.3", 1.5F, "1.5"},
      {CellColumn::tabz, "abc", 0.0F, "0"},
      {CellColumn::tabz, "-2e-3", -0.002F, "-0.002"},
      {CellColumn::tabz, "3.4e38", 3.4e38F, "3.4E+38"},
      {CellColumn::tabz, "1e39", 22.0F, "22"},  // beyond single: not stored
      {CellColumn::tabkgf, "", 0.0F, "0"},
      {CellColumn::tabkgf, "98.5%", 98.5F, "98.5"},
      {CellColumn::tabkgf, "97,25", 97.25F, "97.25"},
      {CellColumn::tabkgf, "1e400", 101.0F, "101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Both factors are put back before each case. A number too large for a float, such as 1e39, is
    // then recognised by the old 22 or 101 staying in the field and returning to the cell.
    layer(11).ZFACTOR = 22.0F;
    layer(11).KGF = 101.0F;
    w.cellEdited(c.column, 3, c.text, 0);
    float& field = c.column == CellColumn::tabz ? layer(11).ZFACTOR : layer(11).KGF;
    EXPECT_EQ(field, c.column == CellColumn::tabz ? 22.0F : 101.0F);  // not while typing
    const int before = redraws();
    w.cellLeft(c.column, 3);
    EXPECT_EQ(field, c.stored);
    EXPECT_EQ(cell(c.column, 3).text, c.shown);
    // Only a Z factor redraws the plots.
    EXPECT_EQ(redraws() - before, c.column == CellColumn::tabz ? 1 : 0);
    // Layer 3 is shown in the same row on page 0, so a lost page offset would appear here.
    EXPECT_EQ(layer(3).ZFACTOR, 6.0F);
    EXPECT_EQ(layer(3).KGF, 93.0F);
  }
}

// Leaving a Z cell stores and redraws without asking whether anything was typed, unlike the
// calibration box below.
TEST_F(Cells, LeavingAnUnchangedZCellStoresTheSameValueAndRedraws) {
  const int before = redraws();
  w.cellLeft(CellColumn::tabz, 3);
  EXPECT_EQ(layer(11).ZFACTOR, 22.0F);
  EXPECT_EQ(cell(CellColumn::tabz, 3).text, "22");
  EXPECT_EQ(redraws(), before + 1);
}

TEST_F(Cells, ADensityCellShowsTheProgramAgainOnLeaving) {
  // The edit call leaves the typed text in the cell; leaving rebuilds it from the layer's density
  // and material.
  w.cellEdited(CellColumn::tabp, 3, "9.9 (x)", 3);
  EXPECT_EQ(cell(CellColumn::tabp, 3).text, "9.9 (x)");
  w.cellLeft(CellColumn::tabp, 3);
  EXPECT_EQ(cell(CellColumn::tabp, 3).text, "11.5 (m11)");
  EXPECT_EQ(layer(11).DENSITY, 11.5F);
  EXPECT_EQ(layer(11).MATERIAL, "m11");
}

TEST_F(Cells, ARefreshReplacesWhatWasTypedAndNotStored) {
  w.cellEdited(CellColumn::tabz, 3, "7", 1);
  w.cellEdited(CellColumn::tabkgf, 3, "50", 2);
  w.cellEdited(CellColumn::tabp, 3, "x", 1);
  // Page 0 puts layer 3 into the row. The typed text must reach neither layer 11, where it was
  // typed, nor layer 3, which is now shown.
  w.scrollChanged(0);
  EXPECT_EQ(cell(CellColumn::tabz, 3).text, "6");
  EXPECT_EQ(cell(CellColumn::tabkgf, 3).text, "93");
  EXPECT_EQ(cell(CellColumn::tabp, 3).text, "3.5 (m3)");
  EXPECT_EQ(layer(11).ZFACTOR, 22.0F);
  EXPECT_EQ(layer(11).KGF, 101.0F);
  EXPECT_EQ(layer(3).ZFACTOR, 6.0F);
}

TEST_F(Cells, CellsOutsideTheTableAreIgnored) {
  // This is a copy of all the controls, so a change to a cell other than the addressed one is
  // noticed too.
  const MainControls before = w.controls();
  for (int r : {0, 9}) {
    for (CellColumn column :
         {CellColumn::tabporthic, CellColumn::tabp, CellColumn::tabz, CellColumn::tabkgf}) {
      // An ignored edit gives back the caret it was handed, here 1.
      EXPECT_EQ(w.cellEdited(column, r, "5", 1), 1U);
      w.cellLeft(column, r);
    }
  }
  EXPECT_TRUE(w.controls() == before);
}

class CalibrationBox : public Cells {};

TEST_F(CalibrationBox, KcalChangesOnlyWhenTheOperatorEditsAndLeaves) {
  ASSERT_EQ(p.state.KCAL, 1.75F);
  w.kcalFocusReceived();
  w.kcalEdited("2.25");
  EXPECT_EQ(p.state.KCAL, 1.75F);
  w.kcalLeft();
  EXPECT_EQ(p.state.KCAL, 2.25F);
  EXPECT_EQ(w.controls().Text10.text, "2.25");
  EXPECT_FALSE(p.state.COEFEDIT);

  // Leaving again without an edit does nothing, even with another text shown.
  w.kcalFocusReceived();
  // Written straight into the control, this text does not count as an edit, so leaving must not
  // store 9.
  w.context().c.Text10.text = "9";
  w.kcalLeft();
  EXPECT_EQ(p.state.KCAL, 2.25F);
}

// The box shows 1.234568 for 1.23456789, so storing the shown text would lose digits. Leaving
// without typing must therefore keep the coefficient, whether or not the focus was reported first.
TEST_F(CalibrationBox, LeftWithoutTypingAfterTheProgramRewroteIt) {
  // A coefficient that seven digits do not carry exactly.
  p.state.KCAL = 1.23456789F;
  w.newProject();
  ASSERT_EQ(w.controls().Text10.text, "1.234568");
  w.kcalLeft();  // the box had the focus all along
  w.kcalFocusReceived();
  w.kcalLeft();
  EXPECT_EQ(p.state.KCAL, 1.23456789F);
}

TEST_F(CalibrationBox, TheLeadingNumberRule) {
  struct Case {
    const char* text;
    float kcal;
    const char* shown;
  } cases[] = {
      {" 2,5", 2.5F, "2.5"}, {"1,8", 1.8F, "1.8"},       {"1.5,3", 1.5F, "1.5"},
      {"abc", 0.0F, "0"},    {"-1.5e0x", -1.5F, "-1.5"}, {"1e39", -1.5F, "-1.5"},
  };
  // The cases build on each other: 1e39 is refused and leaves the -1.5 of the case before it, so
  // the order of the table matters.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    w.kcalFocusReceived();
    w.kcalEdited(c.text);
    w.kcalLeft();
    EXPECT_EQ(p.state.KCAL, c.kcal);
    EXPECT_EQ(w.controls().Text10.text, c.shown);
  }
}

}  // namespace
}  // namespace vzr
