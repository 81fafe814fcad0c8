/*
 * Checks how SHOWTAB lays a program out over eight rows and how scrollChanged moves between pages.
 * A refresh derives the last page from LAYER_COUNT, brings the scroll value into range, and then
 * fills, shows or hides the rows. Writing a different text into a threshold cell triggers an
 * action that redraws the plots and resets the rate scale, so the later tests count redraws to
 * find which cells changed. The fixture works on a bare context, without MainWindow, and sets the
 * state itself.
 */
#include "editor/table_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/fakes.h"

namespace vzr {
namespace {

// A program as start-up leaves it, with n layers whose values tell them apart:
// layer k has thickness 10k, threshold 100k and material "m<k>".
class Table : public ::testing::Test {
 protected:
  Table() {
    INIT_LAYERS(p.state);
    p.state.program.CUR_LAYER = 1;
    p.state.SCALE_THICK = p.state.SCALE_RATE = p.state.SCALE_TIME = 1;
    p.state.RATE_SCALE = 5.0F;
  }
  // The count is stored as given, but only existing slots are written, so a test can ask for 250
  // layers. The largest threshold, 100 * 200 = 20000, still fits in 16 bits.
  void layers(int n) {
    p.state.program.NLAYER = p.state.program.LAYER_COUNT = static_cast<std::int16_t>(n);
    for (int k = 1; k <= std::min(n, kMaxLayers); ++k) {
      LayerRecord& l = p.state.program.layer(k);
      l.THICK = static_cast<std::int16_t>(10 * k);
      l.THRESHOLD = static_cast<std::int16_t>(100 * k);
      l.MATERIAL = "m" + std::to_string(k);
    }
  }
  // Sets the scroll value directly, even out of range, and leaves it to SHOWTAB to correct it;
  // scrollChanged is the other way to a page.
  void show(int page) {
    p.controls.VSK.value = page;
    SHOWTAB(ctx);
  }
  Control& label(int r) { return p.controls.Labeln[static_cast<std::size_t>(r)]; }
  Control& thick(int r) { return p.controls.tabthick[static_cast<std::size_t>(r)]; }
  Control& thr(int r) { return p.controls.tabporthic[static_cast<std::size_t>(r)]; }
  Control& dens(int r) { return p.controls.tabp[static_cast<std::size_t>(r)]; }
  Control& z(int r) { return p.controls.tabz[static_cast<std::size_t>(r)]; }
  Control& kgf(int r) { return p.controls.tabkgf[static_cast<std::size_t>(r)]; }
  int redraws() const {
    return static_cast<int>(std::count(p.pic1.calls.begin(), p.pic1.calls.end(), "clear"));
  }

  test::FakePlatform p;
  MainContext ctx{p.state, p.controls, p.services(), {}};
};

TEST_F(Table, PagesEightLayersAtATime) {
  // The last page is (n - 1) / 8, so 16 layers end on page 1 and 17 on page 2. The page asked for
  // is limited to 0 and the last page, and the rows filled are what is left up to eight: for 50
  // layers on page 6, 50 - 48 = 2.
  struct Case {
    int n;
    int page;       // scroll value before the refresh
    int lastPage;   // scroll maximum and LASTPAGE
    int shownPage;  // scroll value after it
    int rows;       // rows filled, showing layers 8 * shownPage + 1 ...
  } cases[] = {
      {1, 0, 0, 0, 1},      {8, 0, 0, 0, 8},      {9, 0, 1, 0, 8},      {9, 1, 1, 1, 1},
      {16, 1, 1, 1, 8},     {17, 2, 2, 2, 1},     {50, 6, 6, 6, 2},     {50, 3, 6, 3, 8},
      {50, 9, 6, 6, 2},     {104, 12, 12, 12, 8}, {105, 13, 13, 13, 1}, {196, 24, 24, 24, 4},
      {200, 24, 24, 24, 8}, {200, 30, 24, 24, 8}, {200, -1, 24, 0, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("n " + std::to_string(c.n) + " page " + std::to_string(c.page));
    layers(c.n);
    show(c.page);
    EXPECT_EQ(p.controls.VSK.min, 0);
    EXPECT_EQ(p.controls.VSK.max, c.lastPage);
    EXPECT_EQ(p.state.LASTPAGE, c.lastPage);
    // Asserted, not just expected, because the layer numbers checked below are computed from the
    // page shown.
    ASSERT_EQ(p.controls.VSK.value, c.shownPage);
    for (int r = 1; r <= kRowsPerPage; ++r) {
      SCOPED_TRACE("row " + std::to_string(r));
      const int k = 8 * c.shownPage + r;
      const bool filled = r <= c.rows;
      EXPECT_EQ(label(r).visible, filled);
      for (Control* cell : {&thick(r), &thr(r), &dens(r), &z(r), &kgf(r)})
        EXPECT_EQ(cell->visible, filled);
      if (!filled) continue;
      EXPECT_EQ(label(r).text, std::to_string(k));
      EXPECT_EQ(thick(r).text, std::to_string(10 * k));
      EXPECT_EQ(thr(r).text, std::to_string(100 * k));
      EXPECT_EQ(dens(r).text, "1 (m" + std::to_string(k) + ")");
    }
  }
}

TEST_F(Table, RemovingTheOnlyLayerOfTheLastPageClampsTheScrollValue) {
  layers(17);
  show(2);
  EXPECT_EQ(label(1).text, "17");
  layers(16);
  // Called directly because show() would overwrite the scroll value; the old value 2 has to be
  // still there when the maximum drops to 1.
  SHOWTAB(ctx);
  EXPECT_EQ(p.controls.VSK.max, 1);
  EXPECT_EQ(p.controls.VSK.value, 1);
  for (int r = 1; r <= 8; ++r) {
    EXPECT_TRUE(label(r).visible);
    EXPECT_EQ(label(r).text, std::to_string(8 + r));
  }
}

TEST_F(Table, CountsOutsideTheSlotsStayInsideTheTable) {
  layers(250);  // LAYER_COUNT as a damaged file might set it
  show(40);
  // The count is held to the 200 slots: (200 - 1) / 8 = 24, and row 8 of that page is layer 200.
  EXPECT_EQ(p.controls.VSK.max, 24);
  EXPECT_EQ(label(8).text, "200");

  // A negative count is treated like an empty program, with the placeholder in row 1.
  p.state.program.LAYER_COUNT = -3;
  SHOWTAB(ctx);
  EXPECT_EQ(p.controls.VSK.max, 0);
  EXPECT_EQ(label(1).text, "0");
  EXPECT_FALSE(thr(1).visible);
}

TEST_F(Table, EmptyProgramShowsOnlyThePlaceholder) {
  // Fills three rows first, so that the empty refresh has something to hide and disable.
  layers(3);
  show(0);
  layers(0);
  SHOWTAB(ctx);
  EXPECT_EQ(p.controls.VSK.max, 0);
  EXPECT_TRUE(label(1).visible);
  EXPECT_EQ(label(1).text, "0");
  for (Control* cell : {&thick(1), &thr(1), &dens(1), &z(1), &kgf(1)}) {
    EXPECT_FALSE(cell->visible);
    EXPECT_FALSE(cell->enabled);
  }
  for (int r = 2; r <= 8; ++r) EXPECT_FALSE(label(r).visible) << "row " << r;

  // The first layer brings row 1 back with its cells usable again.
  layers(1);
  SHOWTAB(ctx);
  EXPECT_EQ(label(1).text, "1");
  EXPECT_TRUE(thr(1).visible);
  EXPECT_TRUE(thr(1).enabled);
  EXPECT_TRUE(dens(1).enabled);
  EXPECT_TRUE(z(1).enabled);
  EXPECT_TRUE(kgf(1).enabled);
  // The thickness cell stays disabled even with a layer in the row, unlike the other four cells.
  EXPECT_FALSE(thick(1).enabled);
}

TEST_F(Table, RefreshResetsLabelsAndDisablesThicknessCells) {
  layers(8);
  // These settings are the opposite of what a refresh leaves, so each check below fails if the
  // refresh skips that property.
  label(4).border = true;
  label(4).background = colours::kRunActive;
  label(5).background = colours::kRowMenuOpen;
  thick(2).enabled = true;
  thr(3).enabled = false;
  show(0);
  for (int r = 1; r <= 8; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    EXPECT_FALSE(label(r).border);
    EXPECT_TRUE(label(r).enabled);
    EXPECT_EQ(label(r).background, (Rgb{192, 192, 192}));
    EXPECT_FALSE(thick(r).enabled);
    EXPECT_TRUE(thr(r).enabled);
    EXPECT_TRUE(dens(r).enabled);
    EXPECT_TRUE(z(r).enabled);
    EXPECT_TRUE(kgf(r).enabled);
  }
}

TEST_F(Table, StartedLayersHaveALightGreenThicknessCell) {
  layers(16);
  p.state.program.layer(3).STARTED = kTrue;
  // Layer 10 is row 2 of page 1. Going there must also turn row 3 white again, as its green
  // belonged to layer 3.
  p.state.program.layer(10).STARTED = kTrue;
  thick(6).background = Rgb{200, 255, 200};  // a live run coloured it, the layer is not started
  const Rgb green{200, 255, 200};
  const Rgb white{255, 255, 255};
  show(0);
  for (int r = 1; r <= 8; ++r) EXPECT_EQ(thick(r).background, r == 3 ? green : white) << r;
  show(1);
  for (int r = 1; r <= 8; ++r) EXPECT_EQ(thick(r).background, r == 2 ? green : white) << r;
}

TEST_F(Table, NumberTextsOfTheCells) {
  layers(7);
  // Fractional numbers are shown with at most seven significant digits: 3.14159274 becomes
  // 3.141593. 1234567 still fits and stays plain, while 12345678 turns into 1.234568E+07. Small
  // values such as 1e-5 also take an exponent, of at least two digits. The integers include both
  // ends of the 16-bit range, and an empty material still gets its brackets.
  struct Case {
    std::int16_t thick;
    std::int16_t threshold;
    float density;
    const char* material;
    float zfactor;
    float kgf;
    const char* thickText;
    const char* thrText;
    const char* densText;
    const char* zText;
    const char* kgfText;
  } cases[] = {
      {0, 0, 0.1F, "ti02", 1.0F, 100.0F, "0", "0", "0.1 (ti02)", "1", "100"},
      {-120, -32768, 1e-7F, "sio2", 0.5F, 99.5F, "-120", "-32768", "1E-07 (sio2)", "0.5", "99.5"},
      {32767, 32767, 12345678.0F, "", -2.25F, 0.0F, "32767", "32767", "1.234568E+07 ()", "-2.25",
       "0"},
      {5, 1200, 1.234567F, "Оксид", 3.14159274F, 101.25F, "5", "1200", "1.234567 (Оксид)",
       "3.141593", "101.25"},
      {-1, -5, -2.5F, "a, b", 1234567.0F, 1e-5F, "-1", "-5", "-2.5 (a, b)", "1234567", "1E-05"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    LayerRecord& l = p.state.program.layer(static_cast<int>(i) + 1);
    l.THICK = c.thick;
    l.THRESHOLD = c.threshold;
    l.DENSITY = c.density;
    l.MATERIAL = c.material;
    l.ZFACTOR = c.zfactor;
    l.KGF = c.kgf;
  }
  show(0);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const int r = static_cast<int>(i) + 1;
    SCOPED_TRACE("row " + std::to_string(r));
    EXPECT_EQ(thick(r).text, c.thickText);
    EXPECT_EQ(thr(r).text, c.thrText);
    EXPECT_EQ(dens(r).text, c.densText);
    EXPECT_EQ(z(r).text, c.zText);
    EXPECT_EQ(kgf(r).text, c.kgfText);
  }
}

TEST_F(Table, ThresholdActionRunsOnlyWhenACellTextChanges) {
  layers(16);
  show(0);  // every threshold cell was empty before
  // Eight rows went from empty to a number, one redraw for each.
  EXPECT_EQ(redraws(), 8);

  // 9 serves as a marker: the threshold action puts the scale back to 5, so a 9 that survives
  // shows that the action did not run.
  p.state.RATE_SCALE = 9.0F;
  p.controls.Label18.text = "9";
  p.pic1.calls.clear();
  show(0);
  EXPECT_EQ(redraws(), 0);
  EXPECT_EQ(p.state.RATE_SCALE, 9.0F);
  EXPECT_EQ(p.controls.Label18.text, "9");

  show(1);  // layers 9..16 have other thresholds than 1..8
  EXPECT_EQ(redraws(), 8);
  EXPECT_EQ(p.state.RATE_SCALE, 5.0F);
  EXPECT_EQ(p.controls.Label18.text, "5");
  // The action works with the current layer, not with the rows on display, so page 1 still gives
  // layer 1's threshold.
  EXPECT_EQ(p.controls.Text14.text, "100");  // threshold of the current layer 1
  // Filling cells must not write back: the texts of page 1 may not end up in layers 1 to 8, nor
  // the other way round.
  for (int k = 1; k <= 16; ++k) EXPECT_EQ(p.state.program.layer(k).THRESHOLD, 100 * k);
}

TEST_F(Table, PagingRaisesTheActionForEachChangedCellOnly) {
  layers(16);
  for (int k = 1; k <= 16; ++k) p.state.program.layer(k).THRESHOLD = 500;
  // Layer 13 is row 5 of page 1, the one cell whose text differs from page 0.
  p.state.program.layer(13).THRESHOLD = 700;
  show(0);
  p.state.RATE_SCALE = 9.0F;
  p.pic1.calls.clear();

  show(1);
  EXPECT_EQ(redraws(), 1);
  EXPECT_EQ(p.state.RATE_SCALE, 5.0F);
  EXPECT_EQ(thr(5).text, "700");

  p.state.RATE_SCALE = 9.0F;
  p.pic1.calls.clear();
  p.state.program.layer(5).THRESHOLD = 500;
  p.state.program.layer(13).THRESHOLD = 500;
  // Row 5 goes from "700" to "500" without a change of page, so it is the text that counts and not
  // the scrolling.
  scrollChanged(ctx, 1);  // same page, one cell's layer value changed
  EXPECT_EQ(redraws(), 1);
  p.pic1.calls.clear();
  scrollChanged(ctx, 0);  // identical texts on page 0
  EXPECT_EQ(redraws(), 0);
  EXPECT_EQ(p.controls.VSK.value, 0);
}

TEST_F(Table, ScrollBarShowsThePageItIsMovedTo) {
  layers(20);
  // Sets the scroll maximum to 2 for twenty layers before the first move.
  SHOWTAB(ctx);
  scrollChanged(ctx, 2);
  EXPECT_EQ(p.controls.VSK.value, 2);
  EXPECT_EQ(label(1).text, "17");
  EXPECT_EQ(label(4).text, "20");
  EXPECT_FALSE(label(5).visible);
  // Page 7 does not exist, so the value stops at the last page, 2.
  scrollChanged(ctx, 7);
  EXPECT_EQ(p.controls.VSK.value, 2);
  scrollChanged(ctx, 1);
  EXPECT_EQ(label(8).text, "16");
  EXPECT_EQ(dens(8).text, "1 (m16)");
}

}  // namespace
}  // namespace vzr
