#include "editor/new_project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/main_window.h"
#include "support/fakes.h"
#include "support/programs.h"

namespace vzr {
namespace {

TEST(NewProject, AfterEditingLeavesAnEmptyProgramAndTheStartingScales) {
  test::TempDir dir;
  test::FakePlatform p(dir.path());
  MainWindow w{p.state, p.services()};
  w.startUp();
  const std::string title = w.controls().title;

  // An edited program on page 2, with a run log, widened scales and a
  // coefficient typed into its box but not yet taken (the command takes it).
  ProgramState& s = p.state;
  test::fillDistinct(s, 20);
  w.showTab();
  w.scrollChanged(2);
  w.rowLabelPressed(3, MouseButton::Left);
  ASSERT_EQ(w.controls().Text18.text, "m19");
  s.program.layer(19).reachedA = 450.0;
  s.STATUS_BYTE = 4;
  s.SCALE_RATE = s.SCALE_THICK = 2;
  s.SCALE_TIME = 3;
  w.rateScalePressed(MouseButton::Left);
  s.KCAL = 2.5F;
  w.kcalFocusReceived();
  w.kcalEdited("3.1");
  s.TAKT_GO = 2;
  s.THICK_LOG[2] = 100;

  p.pic1.calls.clear();
  p.pic2.calls.clear();
  w.newProject();

  EXPECT_EQ(s.program.NLAYER, 0);
  EXPECT_EQ(s.program.LAYER_COUNT, 0);
  EXPECT_EQ(s.program.CUR_LAYER, 1);
  EXPECT_EQ(s.SELROW, 1);
  EXPECT_EQ(s.STATUS_BYTE, 0);
  for (int k = 1; k <= kMaxLayers; ++k) {
    SCOPED_TRACE("layer " + std::to_string(k));
    const LayerRecord& l = s.program.layer(k);
    EXPECT_EQ(l.STARTED, kFalse);
    EXPECT_EQ(l.reachedA, 0.0);
    EXPECT_EQ(l.THRESHOLD, 0);
    EXPECT_EQ(l.THICK, 0);
    EXPECT_EQ(l.DENSITY, 1.0F);
    EXPECT_EQ(l.ZFACTOR, 1.0F);
    // Left in their slots, beyond the end of the program.
    EXPECT_EQ(l.MATERIAL, test::distinctLayer(k).MATERIAL);
    EXPECT_EQ(l.KGF, test::distinctLayer(k).KGF);
  }

  const MainControls& c = w.controls();
  EXPECT_EQ(c.VSK.max, 0);
  EXPECT_EQ(c.VSK.value, 0);
  EXPECT_TRUE(c.Labeln[1].visible);
  EXPECT_EQ(c.Labeln[1].text, "0");
  for (int r = 2; r <= kRowsPerPage; ++r) EXPECT_FALSE(c.Labeln[r].visible) << "row " << r;
  for (const RowControls* column : {&c.tabthick, &c.tabporthic, &c.tabp, &c.tabz, &c.tabkgf})
    for (int r = 1; r <= kRowsPerPage; ++r) EXPECT_FALSE((*column)[r].visible) << "row " << r;

  EXPECT_EQ(s.SCALE_RATE, 1);
  EXPECT_EQ(s.SCALE_THICK, 1);
  EXPECT_EQ(s.SCALE_TIME, 1);
  EXPECT_EQ(s.RATE_SCALE, 5.0F);
  EXPECT_EQ(c.Label18.text, "5");
  // No layer is current: the boxes under the port selector show none.
  EXPECT_EQ(c.Text14.text, "0");
  EXPECT_EQ(c.Text18.text, "");

  // The coefficient typed was taken before the program was emptied; the
  // box shows it, and leaving it changes nothing more.
  EXPECT_EQ(s.KCAL, 3.1F);
  EXPECT_EQ(c.Text10.text, "3.1");
  w.kcalLeft();
  EXPECT_EQ(s.KCAL, 3.1F);

  // Redrawn without red lines; the log is not cleared, but layer 1 has no
  // threshold now, so only the rate plot shows sample 2.
  EXPECT_EQ(p.pic1.calls.back(), "line 0 2400 4800 2400 #3c3ca0 w1");
  EXPECT_EQ(p.pic2.calls.back(), "line 32 2400 32 2400 #ffff00 w2");
  for (const auto* pic : {&p.pic1, &p.pic2}) {
    ASSERT_FALSE(pic->calls.empty());
    EXPECT_EQ(pic->calls.front(), "clear");
    EXPECT_EQ(
        std::count_if(pic->calls.begin(), pic->calls.end(),
                      [](const std::string& call) { return call.find("#ff0000") != call.npos; }),
        0);
  }

  EXPECT_EQ(c.title, title);
  EXPECT_EQ(s.PORT_NO, 1);
  EXPECT_TRUE(p.link.isOpen());
}

}  // namespace
}  // namespace vzr
