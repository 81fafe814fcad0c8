/*
 * Follows a typed threshold from text to number to the layer's record. The first test feeds
 * leadingNumber alone; the others put text into a cell and call thresholdCellChanged, then read
 * back the layer's threshold, the cell, the rate scale and the recorded drawing calls. All of that
 * state hangs on one MainContext, and the page in VSK decides which layer a row stands for.
 */
#include "editor/field_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "editor/leading_number.h"
#include "support/fakes.h"

namespace vzr {
namespace {

// Blanks are skipped wherever they stand, and reading stops at the first character that cannot
// continue the number, so a comma ends it. Text without a number gives 0, too large a value gives
// infinity and too small a one gives 0. For example, "0.1e310" is 1e309, above the largest double.
TEST(LeadingNumber, ReadsTheNumberAtTheStart) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string text;
    double value;
  } cases[] = {
      {"1200", 1200.0},
      {" 1.5 ", 1.5},
      {"1,5", 1.0},
      {"", 0.0},
      {"12abc", 12.0},
      {"abc", 0.0},
      {"-", 0.0},
      {"+", 0.0},
      {".", 0.0},
      {"-.", 0.0},
      {"1e3", 1000.0},
      {"1E3", 1000.0},
      {".5", 0.5},
      {"-.5", -0.5},
      {"\t7", 7.0},
      {"7\n", 7.0},
      {"1 2\t3\n4", 1234.0},  // blanks inside the number are skipped too
      {"- 4", -4.0},
      {"+2.5E-1", 0.25},
      {"2.5e +1", 25.0},
      {"1e", 1.0},  // an E without digits is not part of the number
      {"1e+", 1.0},
      {"2E+x", 2.0},
      {"1.2.3", 1.2},
      {"5e2.5", 500.0},
      {"00012", 12.0},
      {"--3", 0.0},
      {"12\r\n", 12.0},
      {"3,000", 3.0},
      {"1e400", inf},
      {"-1e400", -inf},
      {"1" + std::string(400, '0'), inf},
      {"1e-400", 0.0},
      {"0." + std::string(400, '0') + "1", 0.0},
      {"0." + std::string(1000, '0') + "1e300", 0.0},  // a positive exponent, still too small
      {"0.1e310", inf},
      {"0e999999999999999999999", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    // Compared exactly, because a tolerance check fails for infinities: their difference is not a
    // number.
    EXPECT_EQ(leadingNumber(c.text), c.value);
  }
}

// Twenty layers, page 1 on display, current layer 2 with threshold 300.
class ThresholdCell : public ::testing::Test {
 protected:
  // A row stands for layer 8 * VSK + r, so with VSK at 1 row 3 is layer 11. The current layer 2 is
  // on another page, which lets a test tell the edited layer from the displayed one.
  ThresholdCell() {
    INIT_LAYERS(p.state);
    p.state.program.NLAYER = p.state.program.LAYER_COUNT = 20;
    p.state.program.CUR_LAYER = 2;
    p.state.program.layer(2).THRESHOLD = 300;
    p.state.program.layer(11).THRESHOLD = 40;
    p.state.SCALE_THICK = p.state.SCALE_RATE = p.state.SCALE_TIME = 1;
    p.state.RATE_SCALE = 8.0F;
    p.controls.Label18.text = "8";
    p.controls.VSK.max = 2;
    p.controls.VSK.value = 1;
  }
  // The operator leaves `text` in the threshold cell of row r.
  void enter(int r, const std::string& text) {
    // The text has to be in the control before the call, which is given only the row and reads the
    // cell itself.
    p.controls.tabporthic[static_cast<std::size_t>(r)].text = text;
    thresholdCellChanged(ctx, r);
  }
  const std::string& cell(int r) const {
    return p.controls.tabporthic[static_cast<std::size_t>(r)].text;
  }
  int threshold(int k) const { return p.state.program.layer(k).THRESHOLD; }

  // Declared before ctx, which is built from its members; members are initialised in the order of
  // their declaration.
  test::FakePlatform p;
  MainContext ctx{p.state, p.controls, p.services(), {}};
};

TEST_F(ThresholdCell, StoresEveryKeystrokeIntoTheLayerOfTheRow) {
  for (const char* typed : {"1", "12", "120", "1200"}) {
    SCOPED_TRACE(typed);
    enter(3, typed);
    EXPECT_EQ(threshold(11), std::stoi(typed));
    EXPECT_EQ(cell(3), typed);
    // These two boxes show the current layer's threshold, so typing for layer 11 leaves them at
    // layer 2's 300.
    EXPECT_EQ(p.controls.Text14.text, "300");
    EXPECT_EQ(p.controls.Text17.text, "300");
  }
  // Layer 3 would change if the row number were taken for the layer number.
  EXPECT_EQ(threshold(3), 0);
  EXPECT_EQ(threshold(2), 300);
}

// Halves go to the even neighbour: 250.5 gives 250, but 251.5 gives 252. The cell shows the stored
// integer, so an unfinished "1." loses its point and "-0.4" shows "0" without a sign.
TEST_F(ThresholdCell, RewritesTheCellWithTheStoredInteger) {
  struct Case {
    const char* text;
    int stored;
    const char* shown;
  } cases[] = {
      {"250.5", 250, "250"},
      {"251.5", 252, "252"},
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

// The range is that of a signed 16-bit integer and is judged after rounding: "32767.5" would
// become 32768 and is refused, while "32767.4" fits.
TEST_F(ThresholdCell, KeepsTheThresholdWhenTheNumberDoesNotFit) {
  for (const char* text : {"32768", "-32769", "32767.5", "100000", "1e400", "-1e400"}) {
    SCOPED_TRACE(text);
    // A valid entry first, so that each refused text has a known value to fall back on.
    enter(3, "4000");
    enter(3, text);
    EXPECT_EQ(threshold(11), 4000);
    EXPECT_EQ(cell(3), "4000");
    EXPECT_EQ(p.state.RATE_SCALE, 5.0F);
  }
}

TEST_F(ThresholdCell, ResetsTheRateScaleAndRedrawsWithTheNewThreshold) {
  // Makes the edited row the current layer, so the boxes and the graph follow the edit.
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
  // Height of the point: 2400 - (2400 - 480) * 600 / 1200 = 1440, which is also where the bar
  // begins.
  EXPECT_NE(std::find(p.pic1.calls.begin(), p.pic1.calls.end(), "point 32 1440 #ffff00 w2"),
            p.pic1.calls.end());
}

TEST_F(ThresholdCell, IgnoresRowsOutsideTheTableAndLayersBeyondTheSlots) {
  // Row 0 gets a text of its own, so a handler that accepted the row would leave 77 in some layer.
  p.controls.tabporthic[0].text = "77";
  thresholdCellChanged(ctx, 0);
  thresholdCellChanged(ctx, 9);
  p.controls.VSK.value = 25;  // rows of page 25 would be layers 201..208
  enter(1, "77");
  // Still the fixture's 8 and nothing drawn: a refused row returns before the scale reset and the
  // redraw.
  EXPECT_EQ(p.state.RATE_SCALE, 8.0F);
  EXPECT_TRUE(p.pic1.calls.empty());
  for (int k = 0; k <= kMaxLayers; ++k) EXPECT_NE(threshold(k), 77) << "layer " << k;
}

}  // namespace
}  // namespace vzr
