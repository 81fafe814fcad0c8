/*
 * Drives the run button of a RunWindow and reads the outcome from the program state (t.s), the
 * controls (t.c) and the recorded ports (t.p). One click handler serves both ways: with RUNNING at
 * 0 it checks layer and port before it starts, with RUNNING at 1 it stops and checks nothing. Time
 * is virtual, so ticks run only while t.p.time.advance moves the clock; two clicks with no advance
 * between them have no tick between them. Many cases write the state directly, and call SHOWTAB or
 * page where the table has to follow.
 */
#include "run/run_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "run/run_tick.h"
#include "run/samples.h"
#include "support/run_window.h"

namespace vzr {
namespace {

using test::RunWindow;

constexpr std::string_view kUndefinedText =
    "ОШИБКА ЗАДАНИЯ СЛОЯ ПРАВАЯ МЫШИ ПО НОМЕРУ СЛОЯ И ЗАДАЙТЕ ПОРОГОВУЮ ТОЛЩИНУ > 0";
constexpr std::string_view kUndefinedTitle = "ЗАПОЛНИТЕ ПАРАМЕТРЫ СЛОЯ";

// A refused start must leave the whole snapshot as it was, besides showing exactly one box. Where
// a case could fail two checks, the expected text tells which one comes first.
TEST(RunControl, RefusalsShowTheirMessageAndChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(RunWindow&)> setUp;
    std::string_view text;
    std::string_view title;
  } cases[] = {
      {"empty program, only the label 0", [](RunWindow& t) { t.program(0, 1); }, kUndefinedText,
       kUndefinedTitle},
      {"the only layer removed, its threshold left in slot 1",
       [](RunWindow& t) {
         t.program(1, 1);
         // Only the counts drop to 0. Slot 1 still holds a usable threshold, so a check of the
         // threshold alone would let this start through.
         t.s.program.LAYER_COUNT = t.s.program.NLAYER = 0;
         SHOWTAB(t.w.context());
       },
       kUndefinedText, kUndefinedTitle},
      {"threshold 0 is found before the closed port",
       [](RunWindow& t) {
         // Both reasons for a refusal hold at once; the layer text, not the port text, must
         // appear.
         t.s.program.layer(1).THRESHOLD = 0;
         t.p.link.close();
       },
       kUndefinedText, kUndefinedTitle},
      {"threshold 0 on a layer the table is paged away from",
       [](RunWindow& t) {
         // With page 0 on display, layer 12 has no row in the table, so the refusal has to come
         // from the program's own threshold.
         t.program(12, 12);
         t.s.program.layer(12).THRESHOLD = 0;
       },
       kUndefinedText, kUndefinedTitle},
      {"current layer past the end, a removed layer's leftovers in its slot",
       [](RunWindow& t) {
         t.program(3, 4);
         // Current layer 4 of a three-layer program: the 700 left in slot 4 would pass as a
         // threshold, so the layer count must be what refuses.
         t.s.program.layer(4).THRESHOLD = 700;
       },
       kUndefinedText, kUndefinedTitle},
      {"port closed", [](RunWindow& t) { t.p.link.close(); }, "ПОРТ НЕОТВЕЧАЕТ", "СМЕНИТЕ ПОРТ "},
      {"no current layer at all",
       [](RunWindow& t) {
         // Layer 0 has a message of its own. Slot 0 gets a threshold above 0 so that the threshold
         // check cannot be the one that answers.
         t.s.program.CUR_LAYER = 0;
         t.s.program.layer(0).THRESHOLD = 5;
       },
       "ПАРАМЕТРЫ СЛОЯ НЕ ЗАДАНЫ", "ВСТАВТЕ СЛОЙ(правая клавиша мыши по номеру слоя)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RunWindow t;
    k.setUp(t);
    // Boxes raised by the set-up are dropped, so the one counted below belongs to the click.
    t.p.dialogs.boxes.clear();
    const auto before = t.snapshot();
    t.w.runButtonClicked();
    // Fatal, because the next lines index boxes[0].
    ASSERT_EQ(t.p.dialogs.boxes.size(), 1U);
    EXPECT_EQ(t.p.dialogs.boxes[0].text, k.text);
    EXPECT_EQ(t.p.dialogs.boxes[0].title, k.title);
    EXPECT_TRUE(t.snapshot() == before);
  }
}

TEST(RunControl, FirstStartTakesTheReferenceAndMarksTheLayer) {
  RunWindow t;
  t.program(3, 2);
  t.s.FREQ = 5999000.0;
  // A stale value, far from FREQ, so that a start which kept the old reference would show.
  t.s.FREQ_REF = 123.0;
  // Counted just before the click; the set-up may already have written to the port.
  const std::size_t writes = t.p.link.writes.size();
  t.w.runButtonClicked();

  EXPECT_TRUE(t.p.dialogs.boxes.empty());
  EXPECT_EQ(t.s.RUNNING, 1);
  EXPECT_EQ(t.s.MEASHUREMENT, kTrue);
  EXPECT_EQ(t.s.FREQ_REF, 5999000.0);
  EXPECT_TRUE(t.timer5().isActive());
  EXPECT_EQ(t.timer5().interval(), 50);
  EXPECT_EQ(t.s.T_START, t.p.time.now());
  EXPECT_EQ(t.c.Command1.text, "Stop");
  EXPECT_EQ(t.c.Command1.background, (Rgb{100, 255, 100}));
  EXPECT_EQ(t.label(2).background, (Rgb{100, 255, 100}));
  EXPECT_EQ(t.cell(2).background, (Rgb{200, 255, 200}));
  // The neighbours of row 2 keep grey labels and white cells: a start colours the current row
  // alone.
  for (int r : {1, 3}) {
    EXPECT_EQ(t.label(r).background, (Rgb{192, 192, 192})) << r;
    EXPECT_EQ(t.cell(r).background, (Rgb{255, 255, 255})) << r;
  }
  EXPECT_TRUE(t.c.Text16.visible);
  EXPECT_TRUE(t.c.Text17.visible);
  EXPECT_EQ(t.s.program.layer(2).STARTED, kTrue);
  EXPECT_EQ(t.s.program.layer(1).STARTED, kFalse);
  EXPECT_EQ(t.p.link.writes.size(), writes);  // nothing goes to the monitor
}

TEST(RunControl, StopKeepsTheElapsedTimeTheLogAndTheGreenCell) {
  RunWindow t;
  t.w.runButtonClicked();
  t.p.time.advance(3020);  // ticks up to 3.00 s: elapsed 3 s, samples at 0, 1, 2, 3 s
  ASSERT_EQ(t.s.TAKT_GO, 4);
  t.w.runButtonClicked();

  EXPECT_EQ(t.s.RUNNING, 0);
  EXPECT_EQ(t.s.MEASHUREMENT, kFalse);
  EXPECT_FALSE(t.timer5().isActive());
  EXPECT_EQ(wholeSeconds(t.s.T_ACCUM), 3);
  EXPECT_EQ(t.s.TAKT_GO, 4);
  EXPECT_EQ(t.c.Command1.text, "Поехали");
  EXPECT_EQ(t.c.Command1.background, (Rgb{192, 192, 192}));
  EXPECT_EQ(t.label(1).background, (Rgb{192, 192, 192}));
  // The label goes back to grey but the cell stays green: green records that the layer was
  // started, and the next start reads it to choose its base.
  EXPECT_EQ(t.cell(1).background, (Rgb{200, 255, 200}));
  EXPECT_FALSE(t.c.Text16.visible);
  EXPECT_FALSE(t.c.Text17.visible);
  EXPECT_EQ(t.s.program.layer(1).STARTED, kTrue);

  // No tick runs after the stop.
  const double elapsed = t.s.T_ELAPSED;
  t.p.time.advance(5000);
  EXPECT_EQ(t.s.T_ELAPSED, elapsed);
  EXPECT_EQ(t.s.TAKT_GO, 4);
}

TEST(RunControl, AStopBeforeTheFirstTickKeepsTheStoredTime) {
  RunWindow t;
  t.w.runButtonClicked();
  t.p.time.advance(7020);
  t.w.runButtonClicked();
  ASSERT_EQ(wholeSeconds(t.s.T_ACCUM), 7);
  // This run has no elapsed time of its own. Its stop must leave the stored 7 s as they are,
  // neither adding the last run's time again (14) nor storing 0.
  t.w.runButtonClicked();
  t.w.runButtonClicked();  // at the same instant: no tick in between
  EXPECT_EQ(wholeSeconds(t.s.T_ACCUM), 7);

  // After the log is cleared the old elapsed time must not come back.
  clearRunLog(t.w.context());
  t.w.runButtonClicked();
  t.w.runButtonClicked();
  EXPECT_EQ(t.s.T_ACCUM, 0.0);
}

TEST(RunControl, EveryRunCountsFromItsOwnReference) {
  // Whether a start goes on from the layer's reached thickness or from zero.
  // On display the layer's thickness cell decides (white: never started);
  // paged away, the started flag it shows. Either way FREQ_REF is FREQ.
  struct Case {
    const char* name;
    int layer;
    int page;
    bool started;
    bool whitenedCell;  ///< the cell shown white although the flag is set
    // Thickness in Å the run starts from: the layer's reachedA when it goes on, 0 when it begins
    // afresh.
    double base;
  } cases[] = {
      {"on display, never started", 2, 0, false, false, 0.0},
      {"on display, started before", 2, 0, true, false, 420.5},
      {"on display, cell whitened since", 2, 0, true, true, 0.0},
      {"paged away, never started", 12, 0, false, false, 0.0},
      {"paged away, started before", 12, 0, true, false, 420.5},
      {"on its own page, started before", 12, 1, true, false, 420.5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RunWindow t;
    t.program(12, k.layer);
    t.s.program.layer(k.layer).STARTED = toFlag(k.started);
    // Set in the never-started cases too, so a base of 0 there shows that the value was passed
    // over, not that it was absent.
    t.s.program.layer(k.layer).reachedA = 420.5;
    t.page(k.page);
    // Eight rows to a page: layer 12 on page 1 is row 12 - 8 = 4. The row is used only by the
    // whitened case, layer 2 on page 0.
    const int row = k.layer - 8 * k.page;
    // Changes the colour only; STARTED stays set, so cell and flag disagree and the cell has to
    // win.
    if (k.whitenedCell) t.w.context().c.tabthick[std::size_t(row)].background = colours::kWhite;
    t.s.FREQ_REF = 6000000.0;
    t.s.FREQ = 5999500.0;
    // Stands for a frame already received. A run started before any frame counts from its first
    // frame instead.
    t.s.lastFrameMs = 0;
    t.w.runButtonClicked();
    ASSERT_EQ(t.s.RUNNING, 1);
    EXPECT_EQ(t.s.FREQ_REF, 5999500.0);
    EXPECT_EQ(t.s.runBaseA, k.base);
    // With FREQ_REF moved to FREQ the fall is 0, so the thickness is the base alone. Measured from
    // the old reference, the 500 Hz between them would show up here.
    EXPECT_EQ(t.s.THICKNESS, k.base);
    EXPECT_EQ(t.s.program.layer(k.layer).STARTED, kTrue);
  }
}

TEST(RunControl, NoRowIsRecolouredWhileTheTableIsPagedAway) {
  RunWindow t;
  t.program(12, 12);  // layer 12 is row 4 of page 1; page 0 on display
  // Copies, not references, so that a later recolouring makes them differ from the live controls.
  const RowControls labels = t.c.Labeln;
  const RowControls cells = t.c.tabthick;
  t.w.runButtonClicked();
  ASSERT_EQ(t.s.RUNNING, 1);
  EXPECT_TRUE(t.c.Labeln == labels);
  EXPECT_TRUE(t.c.tabthick == cells);
  EXPECT_EQ(t.c.Command1.text, "Stop");
  t.w.runButtonClicked();
  ASSERT_EQ(t.s.RUNNING, 0);
  EXPECT_TRUE(t.c.Labeln == labels);
  EXPECT_TRUE(t.c.tabthick == cells);
  // Its own page shows the layer started.
  t.page(1);
  EXPECT_EQ(t.cell(4).background, (Rgb{200, 255, 200}));
  // Row 3 is layer 11, which never ran.
  EXPECT_EQ(t.cell(3).background, (Rgb{255, 255, 255}));
}

TEST(RunControl, AStopChecksNothing) {
  // Stopping sends nothing to the monitor: none of the start's refusals may
  // keep a run going.
  struct Case {
    const char* name;
    // Applied while the run is active; each one is a state in which a start would be refused.
    std::function<void(RunWindow&)> spoil;
  } cases[] = {
      {"threshold set to 0 during the run",
       [](RunWindow& t) { t.s.program.layer(1).THRESHOLD = 0; }},
      {"port closed during the run", [](RunWindow& t) { t.p.link.close(); }},
      {"every layer gone from under the run",
       [](RunWindow& t) {
         t.s.program.LAYER_COUNT = t.s.program.NLAYER = 0;
         SHOWTAB(t.w.context());
       }},
      {"threshold 0 and port closed",
       [](RunWindow& t) {
         t.s.program.layer(1).THRESHOLD = 0;
         t.p.link.close();
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RunWindow t;
    t.w.runButtonClicked();
    ASSERT_EQ(t.s.RUNNING, 1);
    t.p.time.advance(2000);
    t.p.dialogs.boxes.clear();  // the silent monitor's, of the 2 s gone by
    k.spoil(t);
    t.w.runButtonClicked();
    EXPECT_TRUE(t.p.dialogs.boxes.empty());
    EXPECT_EQ(t.s.RUNNING, 0);
    EXPECT_EQ(t.s.MEASHUREMENT, kFalse);
    EXPECT_FALSE(t.timer5().isActive());
    EXPECT_FALSE(t.c.Text16.visible);
    EXPECT_EQ(t.c.Command1.text, "Поехали");
    // A tick is due at exactly 2000 ms and still runs within the advance, so the stop stores 2
    // whole seconds.
    EXPECT_EQ(wholeSeconds(t.s.T_ACCUM), 2);
    // And no tick comes after it.
    const auto takt = t.s.TAKT_GO;
    t.p.time.advance(3000);
    EXPECT_EQ(t.s.TAKT_GO, takt);
  }
}

TEST(RunControl, ARunWhoseLayerWasRemovedBeneathItCanBeStopped) {
  RunWindow t;
  t.program(3, 3);
  t.w.runButtonClicked();
  ASSERT_EQ(t.s.RUNNING, 1);
  // "Убрать" from the menu bar during the run: layer 3 lies past the end now.
  t.s.program.LAYER_COUNT = t.s.program.NLAYER = 2;
  SHOWTAB(t.w.context());
  // CUR_LAYER is 3 with two layers left, which a start refuses; the stop must not pass through
  // that check.
  t.w.runButtonClicked();
  EXPECT_EQ(t.s.RUNNING, 0);
  EXPECT_TRUE(t.p.dialogs.boxes.empty());
}

}  // namespace
}  // namespace vzr
