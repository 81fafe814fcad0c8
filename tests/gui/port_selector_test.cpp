// The port selector and the rate-scale label in the real window, driven with
// real key, wheel and mouse events: only a pick from the list opens a port.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>
#include <memory>

#include "gui/application.h"
#include "run/run_control.h"
#include "support/bare_pty.h"
#include "support/box_answerer.h"

using vzr::gui::Application;
using vzr::test::BarePty;

class PortSelectorTest : public QObject {
  Q_OBJECT

  QComboBox* combo() { return qobject_cast<QComboBox*>(app_->view().widget("Combo3")); }
  // Port 1 open on its device, the selector showing it, the list untouched.
  void expectStillOnPort1() {
    // A count of nine shows that typed text was not inserted as a new entry. The text is checked
    // twice, in the widget and in the core's own Combo3, because the two could drift apart.
    QCOMPARE(int(app_->state().PORT_NO), 1);
    QVERIFY(app_->link().isOpen());
    QCOMPARE(combo()->count(), 9);
    QCOMPARE(combo()->currentText(), QString("1"));
    QCOMPARE(app_->core().controls().Combo3.text, std::string("1"));
  }

 private slots:
  void init() {
    // A data folder of each case's own: a run left started would be offered
    // to the next start.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    vzr::CommandLine cl;
    cl.ports[1] = port1_.path();
    cl.ports[2] = port2_.path();
    cl.dataDir = dir_->path().toStdString();
    // The application is built anew for each case and opens port 1 by itself. The pseudo-terminals
    // are members, so their paths stay the same across cases.
    app_ = std::make_unique<Application>(cl, cl.dataDir);
    QVERIFY(app_->start().ok());
    QVERIFY(QTest::qWaitForWindowExposed(&app_->view()));
    expectStillOnPort1();
  }
  void cleanup() {
    // The application goes first, while its data folder still exists; QTemporaryDir deletes the
    // folder when it is destroyed.
    app_.reset();
    dir_.reset();
  }

  void typedTextAndEnterPickNothing() {
    QLineEdit* edit = combo()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "5");
    QTest::keyClick(edit, Qt::Key_Return);
    expectStillOnPort1();
    // A typed entry text is no pick either.
    edit->selectAll();
    // "02" is exactly what the selector shows once port 2 is picked, so a match by text would open
    // that port.
    QTest::keyClicks(edit, "02");
    QTest::keyClick(edit, Qt::Key_Enter);
    expectStillOnPort1();
  }

  void typedTextIsDroppedWhenTheOperatorLeavesTheSelector() {
    app_->view().activateWindow();
    // Qt gives keyboard focus only within the active window, so without this wait the focus change
    // below might not happen.
    QVERIFY(QTest::qWaitForWindowActive(&app_->view()));
    QLineEdit* edit = combo()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "2");
    // The typed text has to be standing in the box here, otherwise the check after the focus
    // change would prove nothing.
    QCOMPARE(combo()->currentText(), QString("2"));
    app_->view().widget("Text10")->setFocus();
    QVERIFY(!edit->hasFocus());
    expectStillOnPort1();
  }

  void wheelAndArrowsOverTheClosedListPickNothing() {
    QComboBox* cb = combo();
    // One wheel notch is 120. Down, up, down would leave a combo box that reacted one entry lower,
    // so the steps cannot cancel out to port 1.
    for (int delta : {-120, 120, -120}) {
      const QPointF at(cb->width() / 2.0, cb->height() / 2.0);
      QWheelEvent wheel(at, cb->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(cb, &wheel);
    }
    // The keys go to the combo box with its list closed, where a plain QComboBox would change its
    // current entry.
    cb->setFocus();
    QTest::keyClick(cb, Qt::Key_Down);
    QTest::keyClick(cb, Qt::Key_PageDown);
    expectStillOnPort1();
  }

  void aPickFromTheListOpensThatPort() {
    QComboBox* cb = combo();
    cb->showPopup();
    QAbstractItemView* list = cb->view();
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    // Rows count from 0, so row 1 is the second entry, port 2.
    const QModelIndex second = list->model()->index(1, 0);
    const QRect r = list->visualRect(second);
    // An item view receives mouse events on its viewport, and visualRect() gives coordinates in
    // that viewport.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    // QTRY_COMPARE runs the event loop until the port number changes or its time runs out, so the
    // pick may take effect after the click returns.
    QTRY_COMPARE(int(app_->state().PORT_NO), 2);
    QVERIFY(app_->link().isOpen());
    QCOMPARE(cb->currentText(), QString("02"));
    QCOMPARE(app_->core().controls().Combo3.background, vzr::colours::kGreen);
  }

  void aPickDuringARunIsRefusedAndTheOpenPortStays() {
    vzr::ProgramState& s = app_->state();
    // A program of one layer with a threshold is enough for the run to start, which the check of
    // RUNNING confirms before the pick is tried.
    s.program.LAYER_COUNT = s.program.NLAYER = 1;
    s.program.layer(1).THRESHOLD = 500;
    app_->core().showTab();
    app_->core().runButtonClicked();
    QCOMPARE(s.RUNNING, 1);
    // The answerer has to exist before the pick, so that the refusal's box is answered and its
    // text recorded instead of waiting for an operator.
    vzr::test::BoxAnswerer boxes;
    QComboBox* cb = combo();
    cb->showPopup();
    QAbstractItemView* list = cb->view();
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    const QRect r = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QTRY_COMPARE(boxes.texts, QStringList{QString::fromUtf8(vzr::kRunActiveText.data())});
    // The refusal must leave both the run and the link alone: still running, still on port 1.
    QCOMPARE(s.RUNNING, 1);
    expectStillOnPort1();
    // The same button that started the run ends it, so the case does not leave a run behind.
    app_->core().runButtonClicked();
    QCOMPARE(s.RUNNING, 0);
  }

  // A left press adds one and a right press takes one away: 5 becomes 7 after the left pair and 5
  // again after the right pair. Counting only MouseButtonPress would stop at 6, because the second
  // press of a quick pair arrives as a double click.
  void eachPressOfAQuickPairCountsOnTheRateScale() {
    QWidget* label = app_->view().widget("Label18");
    QCOMPARE(qobject_cast<QLabel*>(label)->text(), QString("5"));
    const QPointF at(3, 3);
    const auto send = [&](QEvent::Type type, Qt::MouseButton b) {
      // Qt's buttons() holds the buttons still down after the event, so a release carries none
      // while a press carries its own.
      const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : b;
      QMouseEvent e(type, at, label->mapToGlobal(at), b, held, Qt::NoModifier);
      QApplication::sendEvent(label, &e);
    };
    // What Qt delivers for two quick clicks: press, release, double click, release.
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                           QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
      send(t, Qt::LeftButton);
    QCOMPARE(qobject_cast<QLabel*>(label)->text(), QString("7"));
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                           QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
      send(t, Qt::RightButton);
    QCOMPARE(qobject_cast<QLabel*>(label)->text(), QString("5"));
  }

 private:
  // Members are destroyed in reverse order, so the application would go before the
  // pseudo-terminals and the folder even if cleanup() had not run.
  std::unique_ptr<QTemporaryDir> dir_;
  BarePty port1_;
  BarePty port2_;
  std::unique_ptr<Application> app_;
};

QTEST_MAIN(PortSelectorTest)
#include "port_selector_test.moc"
