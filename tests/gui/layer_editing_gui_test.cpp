// Editing the layer program through the real window with real mouse and key
// events: selecting rows, the pop-up layer menu, typing into the cells and
// the calibration box.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "editor/field_input.h"
#include "gui/application.h"
#include "gui/live_box.h"
#include "support/box_answerer.h"
#include "support/programs.h"
#include "support/simulated_program.h"

using vzr::CellColumn;
using vzr::gui::Application;

// Runs one simulated program for all cases and starts each from an empty project. A case fills the
// layer records, has the core show them and the view draw them, then sends input to the widgets
// and compares the program state with what the widgets show. A right click returns after the
// pop-up menu has closed, so whatever must happen while it is open is handed beforehand to a
// polling timer that runs in the menu's event loop. Cells are edited as text first; the layer
// record changes when the entry is committed.
class LayerEditingGuiTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    app_ = vzr::test::startSimulated(dir_.path());
    QVERIFY(app_);
    QVERIFY(QTest::qWaitForWindowExposed(&app_->view()));
  }
  // Ends the program while dir_, whose path it was started with, still exists.
  void cleanupTestCase() { app_.reset(); }
  // Qt Test calls this before each case. The new project also undoes what the last case left in
  // the shared program, such as the rate scale of 6 that a case below would otherwise pass on.
  void init() {
    app_->core().newProject();
    app_->view().render();
    // A modal box of an earlier case may have left another window active.
    app_->view().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&app_->view()));
  }

  void leftClickSelectsARow() {
    program(12);
    QLabel* label3 = label(3);
    QTest::mouseClick(label3, Qt::LeftButton);
    QCOMPARE(state().program.CUR_LAYER, 3);
    QCOMPARE(label3->frameShape(), QFrame::Box);
    auto* material = edit("Text18");
    QVERIFY(material->isVisible());
    QCOMPARE(material->text(), QString("m3"));
    QCOMPARE(edit("Text14")->text(), QString("300"));

    // Selecting a second row must also take the frame off the first, so both labels are checked.
    QTest::mouseClick(label(5), Qt::LeftButton);
    QCOMPARE(state().program.CUR_LAYER, 5);
    QCOMPARE(label3->frameShape(), QFrame::NoFrame);
    QCOMPARE(label(5)->frameShape(), QFrame::Box);
    // For a person to look at: build/.../layer_selected.png
    app_->view().grab().save("layer_selected.png");
  }

  void popUpMenuRemovesTheClickedLayer() {
    program(12);
    QColor whileOpen;
    // A QVERIFY that fails inside the lambda returns from the lambda alone. This flag tells the
    // case itself that the menu opened and the item was clicked.
    bool closed = false;
    // Set up before the right click, because that click does not return until the menu is gone.
    whenMenuOpens([&](QMenu* menu) {
      whileOpen = label(5)->palette().color(QPalette::Window);
      QAction* remove = menu->findChild<QAction*>("dellayer");
      QVERIFY(remove != nullptr);
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
      closed = true;
    });
    QTest::mouseClick(label(5), Qt::RightButton);
    QVERIFY(closed);
    QCOMPARE(whileOpen, QColor(200, 200, 200));
    QCOMPARE(state().program.LAYER_COUNT, 11);
    // The selection stays on number 5, which is now the former layer 6: 12 layers less one leave
    // 11, and row 5 shows "6.5 (m6)".
    QCOMPARE(state().program.CUR_LAYER, 5);
    QCOMPARE(label(5)->text(), QString("5"));
    QCOMPARE(edit("tabp", 5)->text(), QString("6.5 (m6)"));
    // The row is a darker grey again; the lighter 200 lasts as long as the menu is open.
    QCOMPARE(label(5)->palette().color(QPalette::Window), QColor(192, 192, 192));
  }

  void menuClosedWithoutAChoiceChangesNoLayer() {
    program(3);
    whenMenuOpens([](QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); });
    QTest::mouseClick(label(2), Qt::RightButton);
    QCOMPARE(state().program.LAYER_COUNT, 3);
    // The right press has selected row 2 even though nothing was chosen in the menu.
    QCOMPARE(state().program.CUR_LAYER, 2);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
  }

  void aPressArrivingWhileTheMenuIsOpenWaitsForIt() {
    // Some platforms replay the press that closes a pop-up to the widget
    // under the pointer, inside the menu's own event loop.
    program(5);
    int whileOpen = 0;
    whenMenuOpens([&](QMenu* menu) {
      QTest::mouseClick(label(4), Qt::LeftButton);
      // Read while the menu is still open: 2, the row the menu belongs to. The click on row 4 is
      // held back and takes effect after the menu closes, so a menu command cannot hit another
      // layer than the one clicked.
      whileOpen = state().program.CUR_LAYER;
      menu->close();
    });
    QTest::mouseClick(label(2), Qt::RightButton);
    QCOMPARE(whileOpen, 2);
    QCOMPARE(state().program.CUR_LAYER, 4);
    QCOMPARE(state().SELROW, 4);
    QCOMPARE(label(4)->frameShape(), QFrame::Box);
    // The held press must not keep row 2 from getting its normal colour back.
    QCOMPARE(label(2)->palette().color(QPalette::Window), QColor(192, 192, 192));
  }

  void aRateScalePressWhileTheMenuIsOpenWaitsForItToo() {
    program(5);
    auto* scale = qobject_cast<QLabel*>(app_->view().widget("Label18"));
    QString whileOpen;
    whenMenuOpens([&](QMenu* menu) {
      QTest::mouseClick(scale, Qt::LeftButton);
      whileOpen = scale->text();
      menu->close();
    });
    QTest::mouseClick(label(2), Qt::RightButton);
    QCOMPARE(whileOpen, QString("5"));
    // The held click is carried out once, one step from 5 to 6, and not dropped.
    QCOMPARE(scale->text(), QString("6"));
    QCOMPARE(state().RATE_SCALE, 6.0F);
  }

  void rowsDoNotTakePressesDuringARun() {
    program(3);
    QTest::mouseClick(label(2), Qt::LeftButton);
    auto* run = app_->view().widget("Command1");
    QTest::mouseClick(run, Qt::LeftButton);
    QCOMPARE(int(state().MEASHUREMENT), int(vzr::kTrue));
    int menus = 0;
    whenMenuOpens([&](QMenu* menu) {
      ++menus;
      menu->close();
    });
    QTest::mouseClick(label(3), Qt::RightButton);
    QTest::mouseClick(label(1), Qt::LeftButton);
    // Several periods of the 5 ms watcher, so that a menu opened by the right click would be seen
    // and counted.
    QTest::qWait(20);
    // The watcher never fired, so it is still polling, and its callback refers to the local
    // counter. It has to go before the case ends.
    stopWatchingMenus();
    QCOMPARE(menus, 0);
    QCOMPARE(state().program.CUR_LAYER, 2);
    QTest::mouseClick(run, Qt::LeftButton);
    QCOMPARE(int(state().MEASHUREMENT), int(vzr::kFalse));
    QTest::mouseClick(label(1), Qt::LeftButton);
    QCOMPARE(state().program.CUR_LAYER, 1);
  }

  void theSecondPressOfADoubleClickCountsToo() {
    program(3);
    int menus = 0;
    // A named std::function, since the callback has to pass itself on: the watcher stops after one
    // menu and must be set again to catch the second.
    std::function<void(QMenu*)> close = [&](QMenu* menu) {
      ++menus;
      menu->close();
      whenMenuOpens(close);
    };
    whenMenuOpens(close);
    // What Qt delivers for a quick pair: press, release, double click, release.
    QTest::mouseClick(label(2), Qt::RightButton);
    QTest::mouseDClick(label(2), Qt::RightButton);
    QTest::mouseRelease(label(2), Qt::RightButton);
    QTRY_COMPARE(menus, 2);
    stopWatchingMenus();
  }

  void aThresholdIsTakenOnEnterOrLeavingAndEscapePutsItBack() {
    program(12);
    scrollTo(1);
    QLineEdit* cell = edit("tabporthic", 3);  // layer 11
    const auto threshold = [this] { return int(state().program.layer(11).THRESHOLD); };
    // Clicks at either end of the cell put the caret before or after the "0". Both times the first
    // digit has to replace the zero, giving "1", "12", "120", "1200" and never "01" or "10".
    for (const bool leftOfTheZero : {false, true}) {
      // Written straight into the record, so the core and the view must both be refreshed before
      // the cell shows it. In the second pass this replaces the 1200 of the first.
      state().program.layer(11).THRESHOLD = 0;
      app_->core().showTab();
      app_->view().render();
      QCOMPARE(cell->text(), QString("0"));
      const QPoint at = leftOfTheZero ? QPoint(3, cell->height() / 2)
                                      : QPoint(cell->width() - 3, cell->height() / 2);
      QTest::mouseClick(cell, Qt::LeftButton, {}, at);
      QVERIFY(cell->hasFocus());
      QString typed;
      for (const char key : std::string("1200")) {
        QTest::keyClick(cell, key);
        typed += QChar(key);
        QCOMPARE(cell->text(), typed);
        QCOMPARE(threshold(), 0);  // nothing is taken while it is typed
      }
      QCOMPARE(cell->cursorPosition(), 4);
      QTest::keyClick(cell, Qt::Key_Return);
      QCOMPARE(threshold(), 1200);
      QVERIFY(cell->hasFocus());
    }
    // Escape puts the threshold taken back.
    QTest::keyClick(cell, Qt::Key_Home);
    QTest::keyClick(cell, Qt::Key_Right);
    QTest::keyClick(cell, '5');
    QCOMPARE(cell->text(), QString("15200"));
    QTest::keyClick(cell, Qt::Key_Escape);
    QCOMPARE(cell->text(), QString("1200"));
    QCOMPARE(threshold(), 1200);
    // A decimal mark rounds; a number beyond 32767 is refused with a box,
    // and the cell shows the threshold kept.
    cell->selectAll();
    QTest::keyClicks(cell, "12,5");
    QTest::keyClick(cell, Qt::Key_Return);
    // The comma counts as a decimal mark, and 12.5 becomes 12, not 13.
    QCOMPARE(threshold(), 12);
    QCOMPARE(cell->text(), QString("12"));
    // Created before the refusal is provoked, so that it is there to answer the box and record its
    // title.
    vzr::test::BoxAnswerer boxes;
    cell->selectAll();
    QTest::keyClicks(cell, "40000");
    QTest::keyClick(cell, Qt::Key_Tab);
    QTRY_COMPARE(boxes.titles, QStringList{QString::fromUtf8(vzr::kValueRefusedTitle.data())});
    QCOMPARE(threshold(), 12);
    QCOMPARE(cell->text(), QString("12"));
    // The current layer is still 1: its boxes did not follow.
    QCOMPARE(edit("Text14")->text(), QString("100"));
  }

  void aZFactorTypedIsStoredWhenTheOperatorPagesAway() {
    program(12);
    QLineEdit* z3 = edit("tabz", 3);
    QTest::mouseClick(z3, Qt::LeftButton);
    QTest::keySequence(z3, QKeySequence::SelectAll);
    QTest::keyClicks(z3, "7.5");
    QCOMPARE(z3->text(), QString("7.5"));
    // Typing in the middle keeps the caret there.
    QTest::keyClick(z3, Qt::Key_Home);
    QTest::keyClick(z3, Qt::Key_Right);
    QTest::keyClicks(z3, "25");
    QCOMPARE(z3->text(), QString("725.5"));
    // The caret was after the "7" at position 1, and two typed digits bring it to 3. Had the text
    // been written back meanwhile, the caret could have jumped to the end.
    QCOMPARE(z3->cursorPosition(), 3);
    QTest::keyClick(z3, Qt::Key_Backspace);
    QTest::keyClick(z3, Qt::Key_Backspace);
    QCOMPARE(z3->text(), QString("7.5"));
    QCOMPARE(state().program.layer(3).ZFACTOR, 6.0F);  // not before leaving

    auto* bar = qobject_cast<QScrollBar*>(app_->view().widget("VSK"));
    // Three pixels from either end of the bar, to hit its arrow buttons and move one page at a
    // time.
    const QPoint down(bar->width() / 2, bar->height() - 3);
    const QPoint up(bar->width() / 2, 3);
    QTest::mouseClick(bar, Qt::LeftButton, {}, down);
    QCOMPARE(bar->value(), 1);
    // On the second page row 3 stands for layer 11 (3 + 8). The typed value therefore has to be
    // stored before the rows change their layers, or it would land in layer 11, whose own factor
    // is 22.
    QCOMPARE(state().program.layer(3).ZFACTOR, 7.5F);
    QCOMPARE(z3->text(), QString("22"));  // layer 11
    QTest::mouseClick(bar, Qt::LeftButton, {}, up);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(z3->text(), QString("7.5"));
  }

  void aTableTurnedWhileTypingTakesTheValueFirst() {
    // Every Z factor 1: the program's text of row 3 is the same on both pages.
    program(12);
    // With equal texts on both pages, a redraw that looks for changes in the program's text finds
    // none and could leave the typed "15" standing.
    for (int k = 1; k <= 12; ++k) state().program.layer(k).ZFACTOR = 1.0F;
    app_->core().showTab();
    app_->view().render();
    QLineEdit* z3 = edit("tabz", 3);
    QTest::mouseClick(z3, Qt::LeftButton);
    QTest::keyClick(z3, Qt::Key_End);
    QTest::keyClicks(z3, "5");
    QCOMPARE(z3->text(), QString("15"));
    // The table turns while the cell keeps the focus.
    auto* bar = qobject_cast<QScrollBar*>(app_->view().widget("VSK"));
    // Set from code and not by a click, so no loss of focus commits the entry; the page turn
    // itself has to.
    bar->setValue(1);
    QCOMPARE(state().program.layer(3).ZFACTOR, 15.0F);
    QCOMPARE(z3->text(), QString("1"));
    bar->setValue(0);
    QCOMPARE(z3->text(), QString("15"));
    // The entry went to layer 3 alone, though the same cell showed layer 11 in between.
    QCOMPARE(state().program.layer(11).ZFACTOR, 1.0F);
  }

  void aModalBoxDoesNotLeaveTheCell() {
    program(3);
    QLineEdit* z2 = edit("tabz", 2);
    QTest::mouseClick(z2, Qt::LeftButton);
    QTest::keySequence(z2, QKeySequence::SelectAll);
    QTest::keyClicks(z2, "3.");
    // Queued before the message is shown, so that it runs in the box's event loop and closes it.
    QTimer::singleShot(0, [] {
      if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    app_->core().context().svc.dialogs.message("x", "y");
    app_->view().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&app_->view()));
    QVERIFY(z2->hasFocus());
    // Still the 4 it was filled with: losing the focus to a box of the program is not leaving the
    // cell, and the unfinished "3." can be typed on to 3.25.
    QCOMPARE(state().program.layer(2).ZFACTOR, 4.0F);
    QCOMPARE(z2->text(), QString("3."));
    QTest::keyClicks(z2, "25");
    QCOMPARE(z2->text(), QString("3.25"));
    QTest::keyClick(z2, Qt::Key_Tab);
    QCOMPARE(state().program.layer(2).ZFACTOR, 3.25F);
  }

  void theCalibrationBox() {
    QLineEdit* box = edit("Text10");
    const float kcal = state().KCAL;
    QTest::mouseClick(box, Qt::LeftButton);
    // Passing through the box without typing must leave K as it was.
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(state().KCAL, kcal);

    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keySequence(box, QKeySequence::SelectAll);
    QTest::keyClicks(box, "2,5");
    QCOMPARE(state().KCAL, kcal);
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(state().KCAL, 2.5F);
    QCOMPARE(box->text(), QString("2.5"));
  }

  void newProjectFromTheFileMenu() {
    program(12);
    // Starts from the second page, so the new project must bring the table back to a state where
    // row 1 shows "0".
    scrollTo(1);
    app_->view().menuAction("new")->trigger();
    QCOMPARE(state().program.LAYER_COUNT, 0);
    QCOMPARE(label(1)->text(), QString("0"));
    QVERIFY(!edit("tabporthic", 1)->isVisible());
    QCOMPARE(qobject_cast<QLabel*>(app_->view().widget("Label18"))->text(), QString("5"));
  }

  void displayBoxesTakeNoTyping() {
    for (const char* name : {"Text13", "Text14", "Text17", "Text18"})
      QVERIFY2(edit(name)->isReadOnly(), name);
    // The live displays are no text boxes at all, and take no focus.
    for (QWidget* live : {app_->view().widget("Text16"), app_->view().widget("tabthick", 1)}) {
      QVERIFY(qobject_cast<vzr::gui::LiveBox*>(live) != nullptr);
      QCOMPARE(live->focusPolicy(), Qt::NoFocus);
    }
    for (const char* name : {"tabporthic", "tabp", "tabz", "tabkgf"})
      QVERIFY2(!edit(name, 1)->isReadOnly(), name);
  }

 private:
  vzr::ProgramState& state() { return app_->state(); }
  QLabel* label(int row) { return qobject_cast<QLabel*>(app_->view().widget("Labeln", row)); }
  // Row 0 is for widgets without a row number. A wrong name or a widget of another class gives
  // null, which the cases use unchecked.
  QLineEdit* edit(const char* name, int row = 0) {
    return qobject_cast<QLineEdit*>(app_->view().widget(name, row));
  }
  // The records are written behind the program's back: showTab carries them into the core's
  // controls, and render then draws these on the widgets. In the other order the widgets would
  // show the old values.
  void program(int n) {
    vzr::test::fillDistinct(state(), n);
    app_->core().showTab();
    app_->view().render();
  }
  void scrollTo(int page) { qobject_cast<QScrollBar*>(app_->view().widget("VSK"))->setValue(page); }
  // Runs `onOpen` once the pop-up layer menu is open.
  void whenMenuOpens(std::function<void(QMenu*)> onOpen) {
    // Replaces any earlier watcher, so one callback at most is waiting.
    watcher_ = std::make_unique<QTimer>();
    watcher_->setInterval(5);
    QObject::connect(watcher_.get(), &QTimer::timeout, [this, onOpen] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      // Other pop-ups are ignored, and polling goes on until the layer menu appears.
      if (!menu || menu->objectName() != "AnalizPopup") return;
      // Stopped before the callback, which may run events itself and would otherwise be entered
      // again for the same menu.
      watcher_->stop();
      onOpen(menu);
    });
    watcher_->start();
  }
  void stopWatchingMenus() { watcher_.reset(); }

  // Declared before app_ and so destroyed after it, as members go in reverse order.
  QTemporaryDir dir_;
  std::unique_ptr<Application> app_;
  std::unique_ptr<QTimer> watcher_;
};

QTEST_MAIN(LayerEditingGuiTest)
#include "layer_editing_gui_test.moc"
