// The program's notices as the operator meets them mid-run: Enter meant for a
// notice reaches nothing in the window underneath, the notice's OK is drawn
// as the default button only while Enter can reach it, and the notice hides
// nothing the operator watches; several notices stand in one box, each readable.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "base/application_title.h"
#include "gui/application.h"
#include "gui/library_view.h"
#include "gui/notice_placement.h"
#include "run/run_tick.h"
#include "runlog/run_log_writer.h"
#include "support/simulated_program.h"

using vzr::gui::Application;
using vzr::gui::noticePosition;

class NoticeTest : public QObject {
  Q_OBJECT

  vzr::gui::MainView& view() { return app_->view(); }
  QPushButton* runButton() { return qobject_cast<QPushButton*>(view().widget("Command1")); }
  std::int16_t running() { return app_->state().RUNNING; }
  static QMessageBox* openNotice() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
  }
  static int visibleBoxes() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(w) != nullptr && w->isVisible()) ++n;
    return n;
  }
  static QPushButton* okOf(QMessageBox* box) {
    return qobject_cast<QPushButton*>(box->button(QMessageBox::Ok));
  }
  // The offscreen platform activates every window it shows; a window system
  // leaves the operator's window active under a notice shown without
  // activation, as here.
  // (QWindow counts a notice as active with the window it stands over, so
  // the active widget is asked.)
  void backToTheWindow() {
    QCoreApplication::processEvents();
    view().activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &view());
  }
  static void activate(QMessageBox* box) {
    box->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), box);
  }
  static QRect globalRect(const QWidget* w) { return {w->mapToGlobal(QPoint(0, 0)), w->size()}; }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    app_ = vzr::test::startSimulated(dir_.path());
    QVERIFY(app_);
    QVERIFY(QTest::qWaitForWindowExposed(&view()));
  }
  void cleanupTestCase() { app_.reset(); }

  // Three layers, layer 1 of threshold 1000 Å current, run stopped, no notice.
  void init() {
    if (QMessageBox* box = openNotice()) box->close();
    QTRY_VERIFY(openNotice() == nullptr);
    if (running() != 0) app_->core().runButtonClicked();
    vzr::ProgramState& s = app_->state();
    s.program.LAYER_COUNT = s.program.NLAYER = 3;
    s.program.CUR_LAYER = 1;
    for (int k = 1; k <= 3; ++k) {
      s.program.layer(k).THRESHOLD = 1000;
      s.program.layer(k).ZFACTOR = 1.0F;
    }
    s.TAKT_GO = 0;
    app_->core().showTab();
    view().move(0, 0);
    view().render();
    backToTheWindow();
  }

  void enterAtANoticeActsOnNothingInTheWindow() {
    QTest::mouseClick(runButton(), Qt::LeftButton);
    QCOMPARE(running(), 1);
    app_->state().TAKT_GO = vzr::kMaxSamples;  // the full-log notice comes at the next second
    QTRY_VERIFY_WITH_TIMEOUT(openNotice() != nullptr, 2500);
    QMessageBox* box = openNotice();
    backToTheWindow();
    // Focus stays on the run button the click started the run with.
    runButton()->setFocus();
    QCOMPARE(QApplication::focusWidget(), runButton());
    QVERIFY2(!okOf(box)->isDefault(), "an OK drawn as the default that Enter cannot reach");

    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Down}) {
      QTest::keyClick(QApplication::focusWidget(), key);
      QCOMPARE(running(), 1);
    }
    QVERIFY(openNotice() == box);

    // Typing into a cell goes on into the cell; Enter takes nothing while the
    // notice stands, leaving the cell does.
    auto* z = qobject_cast<QLineEdit*>(view().widget("tabz", 1));
    QTest::mouseClick(z, Qt::LeftButton);
    QTest::keySequence(z, QKeySequence::SelectAll);
    QTest::keyClicks(QApplication::focusWidget(), "0,4 ");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(z->text(), QString("0,4 "));
    QCOMPARE(z->cursorPosition(), 3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(app_->state().program.layer(1).ZFACTOR, 1.0F);
    QCOMPARE(z->text(), QString("0,4 "));
    QVERIFY(z->hasFocus());
    QTest::keyClick(z, Qt::Key_Tab);
    QCOMPARE(app_->state().program.layer(1).ZFACTOR, 0.4F);

    // Once the operator makes the notice active, its OK is the default and
    // Enter closes it; the run goes on.
    activate(box);
    QVERIFY(okOf(box)->isDefault());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(openNotice() == nullptr);
    QCOMPARE(running(), 1);

    // Without a notice Enter presses the focused run button again.
    backToTheWindow();
    runButton()->setFocus();
    QTest::keyClick(runButton(), Qt::Key_Return);
    QCOMPARE(running(), 0);
  }

  void spaceAtANoticeAnswersNothingInTheLibrary() {
    const QString lib = dir_.filePath("lib_material_vzr50.lmt");
    if (!QFile::exists(lib)) {
      QVERIFY(QFile::copy(VZR_SOURCE_DIR "/data/lib_material_vzr50.lmt", lib));
      QFile::setPermissions(lib, QFile::ReadOwner | QFile::WriteOwner);
    }
    app_->view().menuAction("inslayer")->trigger();
    vzr::gui::LibraryView* library = app_->library().view();
    QVERIFY(library->isVisible());
    QTest::mouseClick(library->widget("LabP", 3), Qt::LeftButton);
    library->menuAction("cormat")->trigger();
    vzr::gui::ConfirmationView* confirm = app_->library().confirmation();
    QVERIFY(confirm->isVisible());
    auto* yes = qobject_cast<QPushButton*>(confirm->widget("yes"));
    confirm->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), confirm);
    yes->setFocus();
    app_->core().context().svc.dialogs.notice("x", "y");
    QVERIFY(openNotice() != nullptr);
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(yes, key);
    QVERIFY(confirm->isVisible());
    QTest::mouseClick(qobject_cast<QPushButton*>(confirm->widget("no")), Qt::LeftButton);
    QVERIFY(!confirm->isVisible());
    library->close();
  }

  void severalNoticesAreAllReadableInOneBox() {
    vzr::Dialogs& dialogs = app_->core().context().svc.dialogs;
    dialogs.notice("the run log cannot be written", "FIRST");
    dialogs.notice("the summary cannot be written", "SECOND");
    QMessageBox* box = openNotice();
    QVERIFY(box != nullptr);
    QCOMPARE(visibleBoxes(), 1);
    QCOMPARE(box->windowTitle(), QString::fromUtf8(vzr::kApplicationTitle.data()));
    QCOMPARE(box->text(), QString("FIRST\nthe run log cannot be written\n\n"
                                  "SECOND\nthe summary cannot be written"));
    // A title told again shows its newer text, in its place.
    dialogs.notice("the run log goes on in a new file", "FIRST");
    QCOMPARE(openNotice(), box);
    QCOMPARE(box->text(), QString("FIRST\nthe run log goes on in a new file\n\n"
                                  "SECOND\nthe summary cannot be written"));
    // Closed, they have been read: the next notice stands alone.
    box->close();
    QTRY_VERIFY(openNotice() == nullptr);
    dialogs.notice("alone", "THIRD");
    box = openNotice();
    QVERIFY(box != nullptr);
    QCOMPARE(box->windowTitle(), QString("THIRD"));
    QCOMPARE(box->text(), QString("alone"));
  }

  void aNoticeAgainInactiveIsNoLongerDrawnAsTheDefault() {
    app_->core().context().svc.dialogs.notice("x", "y");
    QMessageBox* box = openNotice();
    QVERIFY(box != nullptr);
    activate(box);
    QVERIFY(okOf(box)->isDefault());
    backToTheWindow();
    QVERIFY(!okOf(box)->isDefault());
  }

  void theNoticeHidesNothingTheOperatorWatches() {
    // A run, so that the live thickness and threshold are on screen, with the
    // operator typing into a cell.
    QTest::mouseClick(runButton(), Qt::LeftButton);
    QCOMPARE(running(), 1);
    QWidget* typing = view().widget("tabz", 2);
    QTest::mouseClick(typing, Qt::LeftButton);
    const QRect screen = view().screen()->availableGeometry();
    const QSize frame = view().frameGeometry().size();
    // The window in three corners, with room for the notice beside it, and
    // in the middle, where the screen has room on no side of it.
    const QPoint places[] = {
        {0, 0},
        {screen.right() + 1 - frame.width(), 0},
        {0, screen.bottom() + 1 - frame.height()},
        {(screen.width() - frame.width()) / 2, (screen.height() - frame.height()) / 2},
    };
    bool overTheWindow = false;
    for (const QPoint& place : places) {
      for (const int count : {1, 2}) {
        const QByteArray where = QString("window at %1,%2, %3 notices")
                                     .arg(place.x())
                                     .arg(place.y())
                                     .arg(count)
                                     .toUtf8();
        if (QMessageBox* box = openNotice()) box->close();
        QTRY_VERIFY(openNotice() == nullptr);
        view().move(place);
        backToTheWindow();
        typing->setFocus();
        app_->core().context().svc.dialogs.notice(vzr::kLogFullText, vzr::kLogFullTitle);
        if (count == 2) {
          app_->core().context().svc.dialogs.notice(std::string(vzr::kRunLogFailedText) +
                                                        "/var/lib/vzr/logs: на диске нет места" +
                                                        std::string(vzr::kRunLogFailedEnd),
                                                    vzr::kRunLogFailedTitle);
        }
        QCOMPARE(visibleBoxes(), 1);
        QMessageBox* box = openNotice();
        QVERIFY(box != nullptr);
        const QRect notice = box->frameGeometry();
        const QRect window = view().frameGeometry();
        QVERIFY2(screen.contains(notice), where.constData());
        const bool roomBeside = screen.right() - window.right() > notice.width() ||
                                window.left() - screen.left() > notice.width() ||
                                screen.bottom() - window.bottom() > notice.height() ||
                                window.top() - screen.top() > notice.height();
        if (roomBeside) {
          QVERIFY2(!notice.intersects(window), where.constData());
        } else if (count == 1) {
          overTheWindow = true;
        } else {
          // Two notices over a window in the middle of the offscreen screen
          // (800 by 800) find no place that covers nothing watched: the box
          // goes where it covers the least of it (noticePosition).
          continue;
        }
        for (const char* name : {"Text16", "Text17", "labfreq", "labdeprate", "labtimego",
                                 "Command1", "pic1", "pic2", "tabz_2"}) {
          QWidget* w = view().findChild<QWidget*>(name);
          QVERIFY2(w != nullptr && w->isVisible(), name);
          QVERIFY2(!notice.intersects(globalRect(w)), (where + ": covers " + name).constData());
        }
      }
    }
    // The offscreen screen (800 by 800) has a place like that; a larger one
    // may have none.
    if (QGuiApplication::platformName() == "offscreen")
      QVERIFY2(overTheWindow, "no place without room beside the window was tried");
    app_->core().runButtonClicked();
  }

  void placementPrefersBesideTheWindowAndStaysOnTheScreen() {
    const QRect screen(0, 0, 1000, 600);
    const QSize size(300, 100);
    struct Case {
      const char* name;
      QRect screen;
      QRect window;
      QPoint expected;
    } cases[] = {
        {"room on both sides: right", screen, {0, 0, 400, 400}, {408, 0}},
        {"room only on the left", screen, {600, 50, 400, 400}, {292, 50}},
        {"room only below", {0, 0, 500, 800}, {50, 0, 400, 400}, {50, 408}},
        {"room only above", {0, 0, 500, 800}, {50, 400, 400, 400}, {50, 292}},
        {"beside, moved onto the screen", screen, {50, 550, 100, 300}, {158, 500}},
        {"larger than the screen: at its corner", {10, 20, 200, 50}, {0, 0, 100, 100}, {10, 20}},
    };
    for (const Case& c : cases) {
      const QPoint got = noticePosition(c.screen, c.window, size, {});
      QVERIFY2(got == c.expected,
               qPrintable(QString("%1: %2,%3").arg(c.name).arg(got.x()).arg(got.y())));
    }
    // No room beside: over the window, clear of what is watched.
    const QRect window(0, 0, 400, 400);
    const std::vector<QRect> watched{{200, 0, 200, 400}, {0, 300, 200, 100}};
    const QRect at(noticePosition(window, window, {150, 100}, watched), QSize(150, 100));
    QVERIFY(window.contains(at));
    for (const QRect& w : watched) QVERIFY(!at.intersects(w));
  }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<Application> app_;
};

QTEST_MAIN(NoticeTest)
#include "notice_test.moc"
