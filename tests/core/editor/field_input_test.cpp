/*
 * Drives the main window through typing in the layer table and in the calibration box, and checks
 * when a typed text becomes a value. An edit only changes the text on display; leaving the cell or
 * box, or a command such as saving, parses it, and a text that is refused leaves the kept value in
 * force. Escape drops the text. The last test feeds frames to a running window and follows
 * thickness and rate across a change of factor.
 */
#include "editor/field_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/settings_file.h"
#include "files/layer_program_file.h"
#include "io/file_io.h"
#include "support/fakes.h"
#include "support/frames.h"
#include "support/programs.h"
#include "support/run_window.h"

namespace vzr {
namespace {

// The main window after start-up with twenty distinct layers, page 1 on
// display, layer 2 current: row 3 shows layer 11 (threshold 1100, density
// 11.5 with "m11", Z 22, geometric factor 101).
class Cells : public ::testing::Test {
 protected:
  // The page is scrolled after the table is filled, so row r shows layer 8 + r. RATE_SCALE and its
  // label get 8, a value that taking a threshold replaces, so a test sees whether the scale was
  // worked out again. The drawing calls are cleared last: redraws() then starts from 0.
  Cells() {
    w.startUp();
    test::fillDistinct(p.state, 20);
    w.showTab();
    w.scrollChanged(1);
    p.state.program.CUR_LAYER = 2;
    p.state.RATE_SCALE = 8.0F;
    w.context().c.Label18.text = "8";
    p.pic1.calls.clear();
  }
  Control& cell(CellColumn column, int r) {
    MainControls& c = w.context().c;
    RowControls& cells = column == CellColumn::tabporthic ? c.tabporthic
                         : column == CellColumn::tabp     ? c.tabp
                         : column == CellColumn::tabz     ? c.tabz
                                                          : c.tabkgf;
    return cells[static_cast<std::size_t>(r)];
  }
  // Keys typed one by one into a cell of row 3 as a line edit takes them,
  // at the end of what it holds.
  void type(CellColumn column, const std::string& keys) {
    for (char key : keys) {
      const std::string text = cell(column, 3).text + key;
      w.cellEdited(column, 3, text, text.size());
    }
  }
  LayerRecord& layer(int k) { return p.state.program.layer(k); }
  int redraws() const {
    return static_cast<int>(std::count(p.pic1.calls.begin(), p.pic1.calls.end(), "clear"));
  }

  test::TempDir dir;
  test::FakePlatform p{dir.path()};
  MainWindow w{p.state, p.services()};
};

// Even the emptied cell and the partial numbers 6 and 65 pass without a message, a stored value or
// a redraw. One cellLeft then stores the threshold, sets the new scale and draws the plots once.
TEST_F(Cells, NothingIsTakenWhileAThresholdIsTyped) {
  w.cellEdited(CellColumn::tabporthic, 3, "", 0);
  type(CellColumn::tabporthic, "650");
  EXPECT_EQ(cell(CellColumn::tabporthic, 3).text, "650");
  EXPECT_EQ(layer(11).THRESHOLD, 1100);
  EXPECT_EQ(p.state.RATE_SCALE, 8.0F);
  EXPECT_EQ(redraws(), 0);
  EXPECT_TRUE(p.dialogs.boxes.empty());

  w.cellLeft(CellColumn::tabporthic, 3);
  EXPECT_EQ(layer(11).THRESHOLD, 650);
  EXPECT_EQ(cell(CellColumn::tabporthic, 3).text, "650");
  EXPECT_EQ(p.state.RATE_SCALE, 5.0F);
  EXPECT_EQ(w.controls().Label18.text, "5");
  EXPECT_EQ(redraws(), 1);
  // The current-layer boxes show the current layer's threshold.
  EXPECT_EQ(w.controls().Text14.text, "200");
  EXPECT_EQ(w.controls().Text17.text, "200");
}

TEST_F(Cells, WhatIsTypedIntoALoneZeroTakesItsPlace) {
  layer(11).THRESHOLD = 0;
  w.showTab();
  ASSERT_EQ(cell(CellColumn::tabporthic, 3).text, "0");
  // The caret before the 0: "1200" typed there is 1200, not 12000.
  EXPECT_EQ(w.cellEdited(CellColumn::tabporthic, 3, "10", 1), 1U);
  // The edit has dropped the 0, so the cell holds "1" and the next keys give 12, 120 and 1200. The
  // caret 9 lies past the end of these texts.
  std::string text = cell(CellColumn::tabporthic, 3).text;
  for (char key : std::string("200")) w.cellEdited(CellColumn::tabporthic, 3, text += key, 9);
  w.cellLeft(CellColumn::tabporthic, 3);
  EXPECT_EQ(layer(11).THRESHOLD, 1200);
}

// Rounding comes before the range check: -0.4 becomes 0 and is taken, 32767.4 becomes 32767, while
// 32767.5 becomes 32768 and is refused. A half goes to the even neighbour, so 250.5 gives 250 and
// 251.5 gives 252. Blanks around the number and a decimal comma are accepted, a blank inside it is
// not.
TEST_F(Cells, AThresholdIsAWholeNumberOfAngstromsUpTo32767) {
  struct Case {
    const char* typed;
    int stored;  // -1: refused, the layer keeps 1100
  } cases[] = {
      {"1200", 1200},   {" 1200\t", 1200},  {"+40", 40},     {"250.5", 250}, {"251.5", 252},
      {"12,5", 12},     {"13,5", 14},       {"2e3", 2000},   {"0", 0},       {"-0.4", 0},
      {"32767", 32767}, {"32767.4", 32767}, {"12abc", -1},   {"abc", -1},    {"", -1},
      {"-", -1},        {"-40", -1},        {"32767.5", -1}, {"32768", -1},  {"40000", -1},
      {"1e400", -1},    {"1,5.3", -1},      {"7 5", -1},     {"12%", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    layer(11).THRESHOLD = 1100;
    w.showTab();
    p.dialogs.boxes.clear();
    p.state.RATE_SCALE = 8.0F;
    w.cellEdited(CellColumn::tabporthic, 3, c.typed, 0);
    const bool taken = w.context().c.tabporthic[3].text == c.typed;
    ASSERT_TRUE(taken);
    w.cellLeft(CellColumn::tabporthic, 3);
    if (c.stored >= 0) {
      EXPECT_EQ(layer(11).THRESHOLD, c.stored);
      EXPECT_EQ(cell(CellColumn::tabporthic, 3).text, std::to_string(c.stored));
      EXPECT_TRUE(p.dialogs.boxes.empty());
      continue;
    }
    EXPECT_EQ(layer(11).THRESHOLD, 1100);
    EXPECT_EQ(cell(CellColumn::tabporthic, 3).text, "1100");
    EXPECT_EQ(p.state.RATE_SCALE, 8.0F);
    ASSERT_EQ(p.dialogs.boxes.size(), 1U);
    EXPECT_EQ(p.dialogs.boxes[0].title, kValueRefusedTitle);
    EXPECT_EQ(p.dialogs.boxes[0].text,
              std::string(kThresholdRule) + "\nСлой 11: введено «" + c.typed + "», остаётся 1100.");
  }
}

// A Z factor may be negative and keeps its fraction; what is refused is a text that is no number
// or that a single cannot hold. The cell then shows the stored value in the program's own form:
// 3.4e38 comes back as 3.4E+38.
TEST_F(Cells, ZAndGeometricFactorsAreNumbersTakenOnLeaving) {
  struct Case {
    CellColumn column;
    const char* typed;
    bool taken;
    float stored;
    const char* shown;
  } cases[] = {
      {CellColumn::tabz, " 1.5 ", true, 1.5F, "1.5"},
      {CellColumn::tabz, "1,5", true, 1.5F, "1.5"},
      {CellColumn::tabz, "-2e-3", true, -0.002F, "-0.002"},
      {CellColumn::tabz, "3.4e38", true, 3.4e38F, "3.4E+38"},
      {CellColumn::tabz, "1,5.3", false, 22.0F, "22"},
      {CellColumn::tabz, "abc", false, 22.0F, "22"},
      {CellColumn::tabz, "1e39", false, 22.0F, "22"},  // beyond single
      {CellColumn::tabkgf, "97,25", true, 97.25F, "97.25"},
      {CellColumn::tabkgf, "", false, 101.0F, "101"},
      {CellColumn::tabkgf, "98.5%", false, 101.0F, "101"},
      {CellColumn::tabkgf, "1e400", false, 101.0F, "101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    layer(11).ZFACTOR = 22.0F;
    layer(11).KGF = 101.0F;
    w.showTab();
    p.dialogs.boxes.clear();
    w.cellEdited(c.column, 3, c.typed, 0);
    float& field = c.column == CellColumn::tabz ? layer(11).ZFACTOR : layer(11).KGF;
    EXPECT_EQ(field, c.column == CellColumn::tabz ? 22.0F : 101.0F);  // not while typing
    const int before = redraws();
    w.cellLeft(c.column, 3);
    EXPECT_EQ(field, c.stored);
    EXPECT_EQ(cell(c.column, 3).text, c.shown);
    EXPECT_EQ(p.dialogs.boxes.size(), c.taken ? 0U : 1U);
    if (!c.taken) {
      const std::string_view rule = c.column == CellColumn::tabz ? kZfactorRule : kKgfRule;
      EXPECT_TRUE(p.dialogs.boxes[0].text.starts_with(rule));
    }
    // Only a Z factor taken redraws the plots.
    EXPECT_EQ(redraws() - before, c.taken && c.column == CellColumn::tabz ? 1 : 0);
    // Layer 3 is what row 3 shows on page 0. Its values, 2 * 3 and 90 + 3, must survive: the row
    // has to be turned into layer 8 + 3 before storing.
    EXPECT_EQ(layer(3).ZFACTOR, 6.0F);
    EXPECT_EQ(layer(3).KGF, 93.0F);
  }
}

// No edit comes first, so cellLeft works on the text already in the cell. The redraw follows from
// a Z factor being taken, not from its having changed: 22 over 22 still draws once.
TEST_F(Cells, LeavingAnUnchangedCellStoresTheSameValue) {
  const int before = redraws();
  w.cellLeft(CellColumn::tabz, 3);
  EXPECT_EQ(layer(11).ZFACTOR, 22.0F);
  EXPECT_EQ(cell(CellColumn::tabz, 3).text, "22");
  EXPECT_EQ(redraws(), before + 1);
  w.cellLeft(CellColumn::tabporthic, 3);
  EXPECT_EQ(layer(11).THRESHOLD, 1100);
  EXPECT_TRUE(p.dialogs.boxes.empty());
}

TEST_F(Cells, ADensityCellShowsTheProgramAgainOnLeaving) {
  w.cellEdited(CellColumn::tabp, 3, "9.9 (x)", 3);
  EXPECT_EQ(cell(CellColumn::tabp, 3).text, "9.9 (x)");
  w.cellLeft(CellColumn::tabp, 3);
  EXPECT_EQ(cell(CellColumn::tabp, 3).text, "11.5 (m11)");
  EXPECT_EQ(layer(11).DENSITY, 11.5F);
  EXPECT_EQ(layer(11).MATERIAL, "m11");
}

TEST_F(Cells, EscapePutsTheValueKeptBack) {
  struct Case {
    CellColumn column;
    const char* kept;
  } cases[] = {{CellColumn::tabporthic, "1100"},
               {CellColumn::tabp, "11.5 (m11)"},
               {CellColumn::tabz, "22"},
               {CellColumn::tabkgf, "101"}};
  // 65 would be a valid threshold, Z or geometric factor, so if Escape left it pending,
  // saveProgram would store it and the checks after the loop would fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept);
    w.cellEdited(c.column, 3, "65", 2);
    w.cellEscaped(c.column, 3);
    EXPECT_EQ(cell(c.column, 3).text, c.kept);
    EXPECT_FALSE(w.context().typedCell);
    // Nothing is left to be taken by a command.
    w.saveProgram();
  }
  EXPECT_EQ(layer(11).THRESHOLD, 1100);
  EXPECT_EQ(layer(11).ZFACTOR, 22.0F);
  EXPECT_EQ(layer(11).KGF, 101.0F);
  EXPECT_TRUE(p.dialogs.boxes.empty());
}

TEST_F(Cells, ACommandTakesTheValueStillBeingTyped) {
  // A Z factor typed, then "Сохранить " from the menu: the file holds it.
  const std::string path = dir.file("p.vzr");
  w.cellEdited(CellColumn::tabz, 3, "1.5", 3);
  // The answer is queued before the call, as saveProgram asks for the path while it runs. The
  // pending 1.5 has to be stored before the bytes are made, or the file would hold the old 22.
  p.fileDialogs.answers = {path};
  w.saveProgram();
  EXPECT_EQ(layer(11).ZFACTOR, 1.5F);
  const auto bytes = readFileBytes(path);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, layerProgramBytes(p.state.program));

  // One that cannot be taken is told and nothing is saved.
  w.cellEdited(CellColumn::tabkgf, 3, "x", 1);
  p.fileDialogs.answers = {dir.file("q.vzr")};
  w.saveProgram();
  EXPECT_EQ(p.dialogs.boxes.size(), 1U);
  // Still the one call from the first save: the refusal comes before the file dialog, so the
  // answer for q.vzr stays unused.
  EXPECT_TRUE(p.fileDialogs.calls.size() == 1U);
  EXPECT_EQ(cell(CellColumn::tabkgf, 3).text, "101");

  // The other commands take it first too: a threshold typed, then a row
  // label pressed.
  w.cellEdited(CellColumn::tabporthic, 3, "777", 3);
  // The value is stored before the boxes show layer 11 as the current one, so Text14 gives 777 and
  // not 1100.
  w.rowLabelPressed(3, MouseButton::Left);
  EXPECT_EQ(layer(11).THRESHOLD, 777);
  EXPECT_EQ(w.controls().Text14.text, "777");
}

TEST_F(Cells, CellsOutsideTheTableAreIgnored) {
  const MainControls before = w.controls();
  for (int r : {0, 9}) {
    for (CellColumn column :
         {CellColumn::tabporthic, CellColumn::tabp, CellColumn::tabz, CellColumn::tabkgf}) {
      EXPECT_EQ(w.cellEdited(column, r, "5", 1), 1U);
      w.cellLeft(column, r);
    }
  }
  EXPECT_TRUE(w.controls() == before);
  // The rows of page 25 would be layers 201..208.
  w.context().c.VSK.value = 25;
  w.cellEdited(CellColumn::tabporthic, 1, "77", 2);
  EXPECT_TRUE(w.context().typedCell);
  w.cellLeft(CellColumn::tabporthic, 1);
  EXPECT_FALSE(w.context().typedCell);
  EXPECT_EQ(p.state.RATE_SCALE, 8.0F);
  for (int k = 0; k <= kMaxLayers; ++k) EXPECT_NE(layer(k).THRESHOLD, 77) << "layer " << k;
}

class CalibrationBox : public Cells {};

TEST_F(CalibrationBox, KcalChangesOnlyWhenTheOperatorEditsAndLeaves) {
  ASSERT_EQ(p.state.KCAL, 1.75F);
  w.kcalFocusReceived();
  w.kcalEdited("2,25");
  EXPECT_EQ(p.state.KCAL, 1.75F);
  w.kcalLeft();
  EXPECT_EQ(p.state.KCAL, 2.25F);
  EXPECT_EQ(w.controls().Text10.text, "2.25");
  EXPECT_FALSE(p.state.COEFEDIT);

  // Leaving again without an edit does nothing, even with another text shown.
  w.kcalFocusReceived();
  // Written past kcalEdited, so no edit is on record and leaving must ignore the 9.
  w.context().c.Text10.text = "9";
  w.kcalLeft();
  EXPECT_EQ(p.state.KCAL, 2.25F);

  // Escape puts K back.
  w.kcalFocusReceived();
  w.kcalEdited("3");
  w.kcalEscaped();
  EXPECT_EQ(w.controls().Text10.text, "2.25");
  w.kcalLeft();
  EXPECT_EQ(p.state.KCAL, 2.25F);
}

TEST_F(CalibrationBox, LeftWithoutTypingAfterTheProgramRewroteIt) {
  // A coefficient that seven digits do not carry exactly.
  p.state.KCAL = 1.23456789F;
  w.newProject();
  ASSERT_EQ(w.controls().Text10.text, "1.234568");
  // Reading the box back would turn K into 1.234568, the next single up from 1.23456789F. With no
  // kcalEdited the exact value has to stay, whether or not the focus was announced first.
  w.kcalLeft();  // the box had the focus all along
  w.kcalFocusReceived();
  w.kcalLeft();
  EXPECT_EQ(p.state.KCAL, 1.23456789F);
}

TEST_F(CalibrationBox, KIsANumberAboveZero) {
  // 0 can stand for a refusal because K itself may not be 0: 0 and -1.5 are numbers, yet they are
  // refused like abc. 1e39 is refused as beyond a single.
  struct Case {
    const char* typed;
    float kcal;  // 0: refused, K stays 1.75
  } cases[] = {
      {" 2,5", 2.5F}, {"1.8", 1.8F}, {",5", 0.5F},   {"1e-3", 0.001F}, {"1.7f5", 0.0F}, {"", 0.0F},
      {"abc", 0.0F},  {"0", 0.0F},   {"-1.5", 0.0F}, {"1.5,3", 0.0F},  {"1e39", 0.0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    p.state.KCAL = 1.75F;
    p.dialogs.boxes.clear();
    w.kcalFocusReceived();
    w.kcalEdited(c.typed);
    w.kcalLeft();
    if (c.kcal > 0.0F) {
      EXPECT_EQ(p.state.KCAL, c.kcal);
      EXPECT_TRUE(p.dialogs.boxes.empty());
      continue;
    }
    EXPECT_EQ(p.state.KCAL, 1.75F);
    EXPECT_EQ(w.controls().Text10.text, "1.75");
    ASSERT_EQ(p.dialogs.boxes.size(), 1U);
    EXPECT_EQ(p.dialogs.boxes[0].text,
              std::string(kKcalRule) + "\nВведено «" + c.typed + "», остаётся 1.75.");
  }
}

TEST_F(CalibrationBox, TheExitTakesATypedKAndKeepsTheFilesForAnythingElse) {
  struct Case {
    const char* typed;
    float written;
  } cases[] = {{"2,5", 2.5F}, {"", 1.75F}, {"1.7f5", 1.75F}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Each case gets its own window, and the file is written again before start-up: the first case
    // leaves 2.5 in it, and the others expect 1.75.
    test::FakePlatform q{dir.path()};
    ASSERT_TRUE(writeSettings(dir.path(), 1.75F));
    MainWindow m{q.state, q.services()};
    m.startUp();
    m.kcalFocusReceived();
    m.kcalEdited(c.typed);
    EXPECT_TRUE(m.exit(ExitRequest::Operator));
    EXPECT_EQ(readSettings(dir.path()), c.written);
    EXPECT_TRUE(q.dialogs.boxes.empty());
  }
}

// A factor of the running layer changed: the rate goes on at the new
// factor without a step. Above 6 MHz with density 1 and K 1 one hertz is
// one ångström; the frames fall 10 Hz each 100 ms, 100 Å/s.
TEST(RunningFactors, AChangedFactorMakesNoStepInTheRate) {
  // The rate is proportional to either factor: K from 1 to 2 gives 200, a geometric factor from
  // 100 to 50 gives 50.
  struct Case {
    const char* name;
    void (*change)(MainWindow&);
    double rateAfter;
  } cases[] = {
      {"K 1 to 2",
       [](MainWindow& w) {
         w.kcalFocusReceived();
         w.kcalEdited("2");
         w.kcalLeft();
       },
       200.0},
      {"geometric factor 100 to 50",
       [](MainWindow& w) {
         w.cellEdited(CellColumn::tabkgf, 1, "50", 2);
         w.cellLeft(CellColumn::tabkgf, 1);
       },
       50.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::RunWindow t;
    t.s.KCAL = 1.0F;
    t.s.program.layer(1).DENSITY = 1.0F;
    t.s.program.layer(1).KGF = 100.0F;
    SHOWTAB(t.w.context());
    double hz = 7000000.0;
    const auto frame = [&] {
      t.p.time.advance(100);
      t.p.link.receive(test::frameAt(hz -= 10.0));
    };
    frame();
    t.w.runButtonClicked();
    for (int i = 0; i < 20; ++i) frame();
    ASSERT_NEAR(t.s.RATE, 100.0, 1.0);
    const double before = t.s.THICKNESS;
    c.change(t.w);
    // The thickness so far, about 200 Å after 20 frames, is rescaled at once, before another
    // frame. If it were not, doubling K would take it from 200 to about 420 Å in 100 ms and the
    // rate would jump.
    EXPECT_NEAR(t.s.THICKNESS, before * c.rateAfter / 100.0, 1.0);
    EXPECT_NEAR(t.s.RATE, c.rateAfter, 1.0);
    for (int i = 0; i < 10; ++i) {
      frame();
      EXPECT_NEAR(t.s.RATE, c.rateAfter, c.rateAfter * 0.01) << "frame " << i;
    }
  }
}

}  // namespace
}  // namespace vzr
