// The pacing of the view's drawing: the events of normal work are drawn at
// once, a flood of them at a bounded rate with its last state drawn.
#include <QtTest>

#include "gui/render_pacer.h"

using vzr::gui::RenderPacer;

class RenderPacerTest : public QObject {
  Q_OBJECT
 private slots:
  void fewEventsAreDrawnAtOnce() {
    int drawn = 0;
    RenderPacer pacer([&] { return ++drawn > 0; }, 25.0, 4);
    for (int i = 1; i <= 4; ++i) {
      pacer.request();
      QCOMPARE(drawn, i);
    }
  }

  void aFloodIsDrawnLaterAndItsLastStateIsDrawn() {
    // The flood comes within one instant of the budget's clock, however
    // long a loaded machine takes for it.
    int drawn = 0;
    qint64 nowMs = 0;
    RenderPacer pacer([&] { return ++drawn > 0; }, 25.0, 2, [&nowMs] { return nowMs; });
    for (int i = 0; i < 50; ++i) pacer.request();
    QCOMPARE(drawn, 2);  // the burst, then nothing until the budget allows
    nowMs = 40;          // one drawing's worth: the one waiting is drawn
    QTRY_COMPARE(drawn, 3);
    QTest::qWait(200);
    QCOMPARE(drawn, 3);  // one drawing for the rest of the flood, not one each
  }

  void drawingsThatChangeNothingCostNothing() {
    int calls = 0;
    RenderPacer pacer([&] { return ++calls < 0; }, 25.0, 1);
    for (int i = 1; i <= 10; ++i) {
      pacer.request();
      QCOMPARE(calls, i);
    }
  }

  void rateFollowsTheScreenUpTo25() {
    QCOMPARE(RenderPacer::rateFor(60.0), 25.0);
    QCOMPARE(RenderPacer::rateFor(20.0), 20.0);
    QCOMPARE(RenderPacer::rateFor(0.0), 25.0);
  }
};

QTEST_GUILESS_MAIN(RenderPacerTest)
#include "render_pacer_test.moc"
