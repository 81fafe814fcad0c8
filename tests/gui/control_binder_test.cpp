// The binder that draws the core's controls on their widgets: only what
// changed since it last drew, never as an operator's action, a text box by
// its own text, a number display in a font that shows the whole text.
#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include "gui/control_binder.h"
#include "gui/main_view.h"

using vzr::Control;
using vzr::gui::ControlBinder;

class ControlBinderTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { vzr::gui::installFontSubstitutes(); }

  void onlyWhatChangedIsDrawn() {
    Control c;
    c.text = "12";
    c.tooltip = "a";
    QLabel label;
    ControlBinder binder;
    binder.bind(c, &label);
    QVERIFY(binder.render());
    QCOMPARE(label.text(), QString("12"));
    QCOMPARE(label.toolTip(), QString("a"));
    QVERIFY(!binder.render());
    // The binder compares with what it drew, not with the label: a label is
    // written again only when its control changes, and then only in what
    // changed.
    label.setText("other");
    QVERIFY(!binder.render());
    QCOMPARE(label.text(), QString("other"));
    c.tooltip = "b";
    c.background = vzr::colours::kRed;
    c.border = true;
    c.enabled = false;
    c.visible = false;
    QVERIFY(binder.render());
    QCOMPARE(label.text(), QString("other"));
    QCOMPARE(label.toolTip(), QString("b"));
    QCOMPARE(label.palette().color(QPalette::Window), QColor(255, 0, 0));
    QCOMPARE(label.frameShape(), QFrame::Box);
    QVERIFY(!label.isEnabled());
    QVERIFY(label.isHidden());
    c.text = "13";
    QVERIFY(binder.render());
    QCOMPARE(label.text(), QString("13"));
  }

  void aTextBoxShowsTheProgramsTextAndKeepsItsCaret() {
    Control c;
    c.text = "12";
    QLineEdit edit;
    const QSignalSpy changed(&edit, &QLineEdit::textChanged);
    ControlBinder binder;
    binder.bind(c, &edit);
    binder.render();
    QCOMPARE(edit.text(), QString("12"));
    // Typed text the program did not keep is replaced, though its control
    // has not changed since it was drawn.
    edit.setText("12x");
    QVERIFY(binder.render());
    QCOMPARE(edit.text(), QString("12"));
    // The program keeps what was typed: the box is not written, so the caret
    // stays where the operator left it.
    edit.setText("123");
    edit.setCursorPosition(1);
    c.text = "123";
    binder.render();
    QCOMPARE(edit.text(), QString("123"));
    QCOMPARE(edit.cursorPosition(), 1);
    // Only the test's own two writes were signalled; no drawing was.
    QCOMPARE(changed.count(), 2);
  }

  void aNumberDisplayShrinksItsFontToShowTheWholeText() {
    for (const bool fit : {true, false}) {
      const QByteArray trace = fit ? "fitted" : "not fitted";
      Control c;
      c.text = "6001234.5678";
      QLabel label;
      label.setFont(QFont("Arial", 30));
      label.resize(80, 40);
      ControlBinder binder;
      binder.bind(c, &label, fit);
      binder.render();
      const double size = label.font().pointSizeF();
      if (fit) {
        QVERIFY2(size < 30.0, trace.constData());
        QVERIFY2(QFontMetrics(label.font()).horizontalAdvance(label.text()) <=
                     label.contentsRect().width() - 4,
                 trace.constData());
        // Other digits of the same shape keep the fitted size.
        c.text = "5998765.4321";
        binder.render();
        QCOMPARE(label.font().pointSizeF(), size);
      } else {
        QVERIFY2(size == 30.0, trace.constData());
      }
      // A short text is shown at the designed size again.
      c.text = "1";
      binder.render();
      QVERIFY2(label.font().pointSizeF() == 30.0, trace.constData());
    }
  }

  void menuItemsAndTitlesFollowTheirControls() {
    vzr::MenuItem item{false};
    std::string title;
    QAction action("item");
    QWidget window;
    window.setWindowTitle("VZR-50");
    ControlBinder binder;
    binder.bind(item, &action);
    binder.bindTitle(title, &window);
    QVERIFY(binder.render());
    QVERIFY(!action.isEnabled());
    // An empty title leaves the window the title it was built with.
    QCOMPARE(window.windowTitle(), QString("VZR-50"));
    item.enabled = true;
    title = "БИБЛИОТЕКА";
    QVERIFY(binder.render());
    QVERIFY(action.isEnabled());
    QCOMPARE(window.windowTitle(), QString("БИБЛИОТЕКА"));
    QVERIFY(!binder.render());
  }
};

QTEST_MAIN(ControlBinderTest)
#include "control_binder_test.moc"
