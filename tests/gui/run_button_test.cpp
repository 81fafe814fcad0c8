// The run button and the run's messages as Qt delivers the operator's input:
// clicks, double clicks, Space and Enter on the focused button, the modal
// refusal and the notice of a full log, which must not block the window.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/application.h"
#include "run/run_tick.h"
#include "support/simulated_program.h"

using vzr::gui::Application;

class RunButtonTest : public QObject {
  Q_OBJECT

  QPushButton* button() { return qobject_cast<QPushButton*>(app_->view().widget("Command1")); }
  std::int16_t running() { return app_->state().RUNNING; }

  // Everything Qt sends for a double click: press, release, the second press
  // as a double-click event, release.
  void doubleClick(QWidget* w) {
    const QPointF at = QRectF(w->rect()).center();
    const QPointF global = w->mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
      const Qt::MouseButtons held =
          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
      QMouseEvent e(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
      QApplication::sendEvent(w, &e);
    }
  }
  static QMessageBox* openBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    app_ = vzr::test::startSimulated(dir_.path());
    QVERIFY(app_);
    QVERIFY(QTest::qWaitForWindowExposed(&app_->view()));
  }
  void cleanupTestCase() { app_.reset(); }

  // One layer of threshold 1000 Å, run stopped, log empty.
  void init() {
    if (running() != 0) app_->core().runButtonClicked();
    vzr::ProgramState& s = app_->state();
    s.program.LAYER_COUNT = s.program.NLAYER = 1;
    s.program.CUR_LAYER = 1;
    s.program.layer(1).THRESHOLD = 1000;
    s.TAKT_GO = 0;
    app_->core().showTab();
    app_->view().render();
  }

  void aClickStartsAndTheNextStops() {
    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(running(), 1);
    QCOMPARE(button()->text(), QString("Stop"));
    QCOMPARE(button()->palette().color(QPalette::Button), QColor(100, 255, 100));
    QVERIFY(app_->view().widget("Text16")->isVisible());
    QVERIFY(app_->view().widget("Text17")->isVisible());
    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(running(), 0);
    QCOMPARE(button()->text(), QString("Поехали"));
    QCOMPARE(button()->palette().color(QPalette::Button), QColor(192, 192, 192));
    QVERIFY(!app_->view().widget("Text16")->isVisible());
  }

  void eachPressOfADoubleClickCounts() {
    // Two quick clicks are two clicks: start, then stop.
    app_->state().program.layer(1).STARTED = vzr::kFalse;
    doubleClick(button());
    QCOMPARE(running(), 0);
    QCOMPARE(app_->state().program.layer(1).STARTED, vzr::kTrue);  // it did start
    QTest::mouseClick(button(), Qt::LeftButton);
    doubleClick(button());
    QCOMPARE(running(), 1);
  }

  void spaceAndEnterPressTheFocusedButtonOnce() {
    button()->setFocus();
    struct Case {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      std::int16_t after;
    } cases[] = {
        {Qt::Key_Space, Qt::NoModifier, 1},
        {Qt::Key_Return, Qt::NoModifier, 0},
        {Qt::Key_Enter, Qt::KeypadModifier, 1},
        {Qt::Key_Return, Qt::NoModifier, 0},
    };
    for (const Case& k : cases) {
      QTest::keyClick(button(), k.key, k.modifiers);
      QCOMPARE(running(), k.after);
    }
    // A held key repeats its press: only the first counts.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
      QKeyEvent first(QEvent::KeyPress, key, Qt::NoModifier, QString(), false);
      QApplication::sendEvent(button(), &first);
      for (int i = 0; i < 5; ++i) {
        QKeyEvent again(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(button(), &again);
      }
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), false);
      QApplication::sendEvent(button(), &release);
      QCOMPARE(running(), 1);
      app_->core().runButtonClicked();
      QCOMPARE(running(), 0);
    }
  }

  void aRefusalIsAModalBoxWithTheSystemsTexts() {
    app_->state().program.layer(1).THRESHOLD = 0;
    QString text;
    QString title;
    QTimer::singleShot(0, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        text = box->text();
        title = box->windowTitle();
        box->accept();
      }
    });
    QTest::mouseClick(button(), Qt::LeftButton);
    QCOMPARE(text, QString("ОШИБКА ЗАДАНИЯ СЛОЯ ПРАВАЯ МЫШИ ПО НОМЕРУ СЛОЯ И ЗАДАЙТЕ ПОРОГОВУЮ "
                           "ТОЛЩИНУ > 0"));
    QCOMPARE(title, QString("ЗАПОЛНИТЕ ПАРАМЕТРЫ СЛОЯ"));
    QCOMPARE(running(), 0);
    QCOMPARE(button()->text(), QString("Поехали"));
  }

  void theFullLogNoticeNeitherBlocksNorTakesTheFocus() {
    auto& view = app_->view();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    auto* kcal = qobject_cast<QLineEdit*>(view.widget("Text10"));
    kcal->setFocus();
    QCOMPARE(QApplication::focusWidget(), kcal);

    app_->state().TAKT_GO = vzr::kMaxSamples;
    QTest::mouseClick(button(), Qt::LeftButton);
    kcal->setFocus();  // the operator goes on typing the coefficient
    QTRY_VERIFY_WITH_TIMEOUT(openBox() != nullptr, 2000);
    QMessageBox* box = openBox();
    QCOMPARE(box->text(),
             QString::fromUtf8(vzr::kLogFullText.data(), qsizetype(vzr::kLogFullText.size())));
    QCOMPARE(box->windowTitle(), QString("ЖУРНАЛ ЗАПОЛНЕН"));
    QVERIFY(!box->isModal());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(box->testAttribute(Qt::WA_ShowWithoutActivating));
    // The offscreen platform activates every window it shows; a window system
    // (run this test on xcb under xvfb) leaves the operator's window active.
    if (QGuiApplication::platformName() != "offscreen") {
      QCOMPARE(QApplication::activeWindow(), &view);
      QCOMPARE(QApplication::focusWidget(), kcal);
    }

    // The run goes on underneath: the elapsed time moves, typing reaches the box.
    auto* elapsed = qobject_cast<QLabel*>(view.widget("labtimego"));
    const QString before = elapsed->text();
    QTRY_VERIFY_WITH_TIMEOUT(elapsed->text() != before, 2500);
    QTest::keyClicks(kcal, "2");
    QVERIFY(kcal->text().endsWith("2"));
    QCOMPARE(running(), 1);
    QCOMPARE(app_->state().TAKT_GO, vzr::kMaxSamples);

    // Once only: no second box while it stays on screen.
    QTest::qWait(1200);
    int boxes = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(w) && w->isVisible()) ++boxes;
    QCOMPARE(boxes, 1);
    box->accept();
    QTRY_VERIFY(openBox() == nullptr);
    app_->core().runButtonClicked();
  }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<Application> app_;
};

QTEST_MAIN(RunButtonTest)
#include "run_button_test.moc"
