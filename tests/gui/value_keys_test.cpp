// The keyboard over the main window as an operator uses it: where Tab goes,
// Enter in a value box, and the exit straight after typing a coefficient.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "gui/application.h"
#include "support/fakes.h"
#include "support/programs.h"
#include "support/simulated_program.h"

using vzr::gui::Application;

class ValueKeysTest : public QObject {
  Q_OBJECT

  vzr::gui::MainView& view() { return app_->view(); }
  vzr::ProgramState& state() { return app_->state(); }
  QLineEdit* edit(const char* name, int row = 0) {
    return qobject_cast<QLineEdit*>(view().widget(name, row));
  }
  // The control name of the widget with the focus (an editable list's box
  // counts as the list).
  static QString focusName() {
    QWidget* w = QApplication::focusWidget();
    if (w == nullptr) return "(none)";
    if (auto* cb = qobject_cast<QComboBox*>(w->parentWidget())) return cb->objectName();
    return w->objectName();
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    app_ = vzr::test::startSimulated(dir_.path());
    QVERIFY(app_);
    QVERIFY(QTest::qWaitForWindowExposed(&view()));
  }
  void cleanupTestCase() { app_.reset(); }
  // Twelve distinct layers (layer 3: density 3.5 "m3", Z 6, geometric 93),
  // page 0, run stopped.
  void init() {
    if (state().RUNNING != 0) app_->core().runButtonClicked();
    vzr::test::fillDistinct(state(), 12);
    app_->core().showTab();
    view().render();
    view().activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &view());
  }

  void tabVisitsWhatTheOperatorCanChangeAndNoDisplay() {
    // During a run, when the live displays are on screen.
    QTest::mouseClick(view().widget("Command1"), Qt::LeftButton);
    QCOMPARE(state().RUNNING, 1);
    QVERIFY(view().widget("Text16")->isVisible());
    QTest::mouseClick(edit("tabporthic", 1), Qt::LeftButton);
    QStringList expected;
    for (int r = 1; r <= 8; ++r)
      for (const char* column : {"tabporthic", "tabp", "tabz", "tabkgf"})
        expected << QString("%1_%2").arg(column).arg(r);
    expected.append({"VSK", "Command1", "Text10", "Combo3"});
    // Once round, back to the first cell.
    QStringList visited{focusName()};
    for (int i = 0; i < expected.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      visited << focusName();
    }
    QCOMPARE(visited, QStringList(expected) << expected.first());
    // A click on a display leaves the focus where it was.
    QTest::mouseClick(view().widget("Text16"), Qt::LeftButton);
    QCOMPARE(focusName(), QString("tabporthic_1"));
  }

  void enterTakesTheValueAsLeavingTheBoxDoes() {
    struct Case {
      const char* name;
      int row;
      const char* typed;
      std::function<float()> stored;
      float expected;
      const char* shown;
    } cases[] = {
        {"Text10", 0, "2,5", [&] { return state().KCAL; }, 2.5F, "2.5"},
        {"tabz", 3, "0,4", [&] { return state().program.layer(3).ZFACTOR; }, 0.4F, "0.4"},
        {"tabkgf", 3, "97,25", [&] { return state().program.layer(3).KGF; }, 97.25F, "97.25"},
        {"tabp", 3, "9", [&] { return state().program.layer(3).DENSITY; }, 3.5F, "3.5 (m3)"},
    };
    for (const Case& c : cases) {
      QLineEdit* box = edit(c.name, c.row);
      QTest::mouseClick(box, Qt::LeftButton);
      QTest::keySequence(box, QKeySequence::SelectAll);
      QTest::keyClicks(box, c.typed);
      QCOMPARE(box->text(), QString(c.typed));
      QTest::keyClick(box, Qt::Key_Return);
      QCOMPARE(c.stored(), c.expected);
      QCOMPARE(box->text(), QString(c.shown));
      QVERIFY2(box->hasFocus(), c.name);
    }
    // The box goes on taking what is typed after Enter.
    QLineEdit* kcal = edit("Text10");
    QTest::keyClick(kcal, Qt::Key_End);
    QTest::keyClicks(kcal, "1");
    QTest::keyClick(kcal, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(state().KCAL, 2.51F);
  }

  // Last: the window closes.
  void theExitTakesACoefficientStillBeingTyped() {
    QLineEdit* kcal = edit("Text10");
    QTest::mouseClick(kcal, Qt::LeftButton);
    QTest::keySequence(kcal, QKeySequence::SelectAll);
    QTest::keyClicks(kcal, "1,8");
    view().menuAction("EXIT")->trigger();
    QVERIFY(!view().isVisible());
    QCOMPARE(vzr::test::readFile(dir_.filePath("RIX.ini").toStdString()), std::string("1.8\r\n"));
  }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<Application> app_;
};

QTEST_MAIN(ValueKeysTest)
#include "value_keys_test.moc"
