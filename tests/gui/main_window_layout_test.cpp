// The main window as the operator first sees it: every element where the
// layout puts it, with its texts, fonts and menus.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

#include "app/main_layout.h"
#include "editor/table_view.h"
#include "gui/application.h"
#include "gui/qt_canvas.h"
#include "support/simulated_program.h"

using vzr::gui::Application;

// Starts one application on a simulated program in a temporary directory and compares its main
// window with the layout list and with literal texts. Qt Test runs the slots in the order they are
// declared and they share that application, so the tests that read the initial texts must stand
// ahead of those that click or load layers. Widgets are looked up by name and row through the
// view. Where a test changes a control or the program directly, render() has to run before the
// widgets are read.
class MainWindowLayoutTest : public QObject {
  Q_OBJECT
 private slots:
  // A failed check here makes Qt Test skip the test slots, which is why they use app_ without
  // testing it.
  void initTestCase() {
    QVERIFY(dir_.isValid());
    app_ = vzr::test::startSimulated(dir_.path());
    QVERIFY(app_);
  }
  void cleanupTestCase() { app_.reset(); }

  void everyElementStandsWhereTheLayoutSays() {
    auto& view = app_->view();
    const double dpi = vzr::gui::screenLogicalDpi();
    // A twip is 1/1440 inch. At 96 dpi that is 15 twips to a pixel, so the client of 7380 by 7965
    // comes to 492 by 531.
    const auto px = [dpi](int twips) { return qRound(twips * dpi / 1440.0); };
    QCOMPARE(view.client()->size(), QSize(px(7380), px(7965)));
    for (const auto& e : vzr::mainLayout()) {
      // Elements without a name cannot be looked up; the captions among them are found by their
      // text in the next test.
      if (e.name.empty()) continue;
      QWidget* w = view.widget(e.name, e.row);
      QVERIFY2(w != nullptr, e.name.data());
      QCOMPARE(w->geometry().topLeft(), QPoint(px(e.left), px(e.top)));
      // The far edge is rounded from the sum, not from a rounded width, so neighbours meet without
      // a gap. At 120 dpi, left 270 and width 270 give edges at 23 and 45: 22 pixels, where the
      // width alone would round to 23. The -1 is there because QRect's bottomRight is the last
      // pixel inside.
      QCOMPARE(w->geometry().bottomRight(),
               QPoint(px(e.left + e.width) - 1, px(e.top + e.height) - 1));
    }
    // Row 3 of the threshold column: 540 + 2 * 270 from the top, left 1440.
    QCOMPARE(view.widget("tabporthic", 3)->pos(), QPoint(px(1440), px(1080)));
  }

  void captionsAndTextsAreTheSystemsOwn() {
    auto& view = app_->view();
    QStringList captions;
    // Collected from all labels, so captions without a name count too. The match is exact,
    // including runs of spaces.
    for (QLabel* l : view.client()->findChildren<QLabel*>()) captions << l->text();
    for (const char* text :
         {"Слой  №", "Толщина     Анг", "    Порог. толщина  А", "Плотность  гр/см3",
          "Z     фактор", " Геом.     фактор", "F =", "MГц", "Rate =", "A/sec", "Время=", "sec",
          "K=", "ПОРТ =", "А", "Режим", "A/SEC", "MIN", "       Нет генерации "}) {
      QVERIFY2(captions.contains(QString::fromUtf8(text)), text);
    }
    QCOMPARE(view.windowTitle(), QString("VZR-50"));
    QCOMPARE(qobject_cast<QPushButton*>(view.widget("Command1"))->text(), QString("Поехали"));
    QCOMPARE(qobject_cast<QLabel*>(view.widget("labtimego"))->text(), QString("00.00"));
    QCOMPARE(qobject_cast<QLineEdit*>(view.widget("Text13"))->text(), QString("5"));
    QCOMPARE(qobject_cast<QLabel*>(view.widget("Label18"))->text(), QString("5"));
    QCOMPARE(qobject_cast<QLineEdit*>(view.widget("Text10"))->text(), QString("1.75"));
    auto* combo = qobject_cast<QComboBox*>(view.widget("Combo3"));
    // The text shown is checked apart from the list, whose first entry is written "01".
    QCOMPARE(combo->currentText(), QString("1"));
    QCOMPARE(combo->count(), 9);
    QCOMPARE(combo->itemText(0), QString("01"));
    QCOMPARE(combo->itemText(8), QString("09"));
    QVERIFY(!view.widget("Text16")->isVisible());
    QVERIFY(!view.widget("Text17")->isVisible());
    // The empty program shows a single row label "0".
    QCOMPARE(qobject_cast<QLabel*>(view.widget("Labeln", 1))->text(), QString("0"));
    QVERIFY(view.widget("Labeln", 1)->isVisible());
    QVERIFY(!view.widget("Labeln", 2)->isVisible());
    QVERIFY(!view.widget("tabthick", 1)->isVisible());
  }

  void fontsAsDesigned() {
    auto& view = app_->view();
    const QFont freq = view.widget("labfreq")->font();
    // font() gives the family asked for, QFontInfo below the one actually found; a missing
    // substitute shows up only in the latter.
    QCOMPARE(freq.family(), QString("Arial"));
    QCOMPARE(freq.pointSizeF(), 15.75);
    QVERIFY(view.widget("labtimego")->font().bold());
    // Both design fonts resolve to the metric-compatible face.
    QCOMPARE(QFontInfo(view.widget("gener")->font()).family(), QString("Liberation Sans"));
    QCOMPARE(QFontInfo(freq).family(), QString("Liberation Sans"));
    QCOMPARE(qobject_cast<QLabel*>(view.widget("gener"))->alignment() & Qt::AlignRight,
             Qt::AlignRight);
  }

  void numberDisplaysShowTheirWholeText() {
    // A line edit keeps a margin inside its frame free of text unless it
    // scrolls a text wider than its room: then glyphs run into the margins.
    // A whole text leaves the column next to the frame on each side as it
    // is in the empty box.
    struct Case {
      const char* name;
      const char* text;
    } cases[] = {{"Text14", "32767"}, {"Text14", "12000"}, {"Text14", "30000"},
                 {"Text14", "7"},     {"Text17", "32767"}, {"Text13", "150"}};
    for (const Case& c : cases) {
      auto* box = qobject_cast<QLineEdit*>(app_->view().widget(c.name));
      QVERIFY2(box != nullptr, c.name);
      // Comparing with a string_view compares characters; two const char* would compare addresses.
      vzr::Control& control = c.name == std::string_view("Text14")   ? core().c.Text14
                              : c.name == std::string_view("Text17") ? core().c.Text17
                                                                     : core().c.Text13;
      const std::string before = control.text;
      const bool visible = control.visible;
      // Text17 starts hidden, so it is shown for the grab and put back afterwards.
      control.visible = true;
      // The text goes in through the control and render(), the way the program's own texts reach
      // the box, not by setText on the widget.
      const auto grabbed = [&](const char* text) {
        control.text = text;
        app_->view().render();
        return box->grab().toImage();
      };
      // The empty box is the reference, so the check depends on no particular panel colour.
      const QImage empty = grabbed("");
      const QImage shown = grabbed(c.text);
      const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
      const int w = qRound(shown.width() / shown.devicePixelRatio());
      const int h = qRound(shown.height() / shown.devicePixelRatio());
      int inked = 0;
      // With a frame of 2 and a box 60 wide, columns 3 and 56 are compared, on the rows between
      // the top and bottom frame.
      for (int y = frame; y < h - frame; ++y)
        for (int x : {frame + 1, w - frame - 2}) inked += shown.pixel(x, y) != empty.pixel(x, y);
      QVERIFY2(inked == 0, qPrintable(QString("%1 shows %2 cut off").arg(c.name, c.text)));
      // Later tests use the same window, so the control's text and visibility are restored and
      // drawn again.
      control.text = before;
      control.visible = visible;
      app_->view().render();
    }
  }

  void menusInOrderWithMeasurementUnavailable() {
    auto& view = app_->view();
    const QList<QAction*> menus = view.menuBar()->actions();
    QCOMPARE(menus.size(), 3);
    QCOMPARE(menus[0]->text(), QString("Файл"));
    QCOMPARE(menus[1]->text(), QString("Слой"));
    QCOMPARE(menus[2]->text(), QString("Измерение"));
    QStringList file;
    for (QAction* a : menus[0]->menu()->actions()) file << a->text();
    // actions() also returns separators, with an empty text, so equality means the menu has none.
    QCOMPARE(file, QStringList({"Новый проект", "Загрузить", "Импортировать из  LUMASTRAND",
                                "Сохранить ", "Выйти"}));
    QStringList layer;
    for (QAction* a : menus[1]->menu()->actions()) layer << a->text();
    QCOMPARE(layer, QStringList({"Вставить", "Убрать", "Пустой"}));
    const QList<QAction*> measure = menus[2]->menu()->actions();
    QCOMPARE(measure.size(), 3);
    QCOMPARE(measure[0]->text(), QString("Измерение с текущего слоя"));
    for (QAction* a : measure) QVERIFY(!a->isEnabled());
  }

  void portOneIsOpenOnTheSimulatedMonitor() {
    auto* combo = qobject_cast<QComboBox*>(app_->view().widget("Combo3"));
    QCOMPARE(combo->palette().color(QPalette::Base), QColor(0, 255, 0));
    QVERIFY(combo->toolTip().startsWith("Порт 1: "));
    // The live frequency arrives within a few polls.
    auto* freq = qobject_cast<QLabel*>(app_->view().widget("labfreq"));
    // The wait runs the event loop, which lets the polls deliver. Twelve characters is the length
    // of a reading such as 009378365.37.
    QTRY_VERIFY_WITH_TIMEOUT(freq->text().size() == 12, 3000);
    QVERIFY(freq->text().startsWith("00"));
  }

  // Relies on the label still showing its initial 5. Right steps down and left steps up: 5 to 4,
  // then to 6. Of the eight right clicks five reach 1 and the other three change nothing, nor does
  // the middle button.
  void rateScaleLabelFollowsTheMouse() {
    auto* label = qobject_cast<QLabel*>(app_->view().widget("Label18"));
    QTest::mouseClick(label, Qt::RightButton);
    QCOMPARE(label->text(), QString("4"));
    QTest::mouseClick(label, Qt::LeftButton);
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(label->text(), QString("6"));
    for (int i = 0; i < 8; ++i) QTest::mouseClick(label, Qt::RightButton);
    QCOMPARE(label->text(), QString("1"));
    QTest::mouseClick(label, Qt::MiddleButton);
    QCOMPARE(label->text(), QString("1"));
  }

  void scrollBarPagesTheTable() {
    auto& s = app_->state();
    s.program.NLAYER = s.program.LAYER_COUNT = 10;
    for (int k = 1; k <= 10; ++k) s.program.layer(k).MATERIAL = "m" + std::to_string(k);
    // Writing to the program alone changes nothing on screen: SHOWTAB refills the table, then
    // render() brings it to the widgets.
    vzr::SHOWTAB(app_->core().context());
    app_->view().render();
    auto* bar = qobject_cast<QScrollBar*>(app_->view().widget("VSK"));
    // One step of the bar is a page of eight layers: at 0 the first row is layer 1, at 1 it is
    // layer 9. Ten layers therefore need a maximum of 1, and the second page fills two rows.
    QCOMPARE(bar->maximum(), 1);
    auto* row1 = qobject_cast<QLabel*>(app_->view().widget("Labeln", 1));
    QCOMPARE(row1->text(), QString("1"));
    bar->setValue(1);  // as the operator's click on the bar does
    // Read with no render() or event loop in between, so the bar's handler must redraw the table
    // before setValue returns.
    QCOMPARE(row1->text(), QString("9"));
    QCOMPARE(qobject_cast<QLineEdit*>(app_->view().widget("tabp", 2))->text(), QString("1 (m10)"));
    QVERIFY(!app_->view().widget("Labeln", 3)->isVisible());
  }

  // Checks nothing. The picture shows the state left by the tests before it, with the table on its
  // second page, and lands in the working directory.
  void screenshot() {
    // For a person to look at: build/.../main_window.png
    app_->view().grab().save("main_window.png");
  }

 private:
  // Returns the context inside the application's core, not the core itself.
  vzr::MainContext& core() { return app_->core().context(); }

  // Declared before app_ so that it is destroyed after it: the directory outlives the application
  // that works in it.
  QTemporaryDir dir_;
  std::unique_ptr<Application> app_;
};

// The class with Q_OBJECT is defined in a .cpp, so its generated .moc has to be included after it.
QTEST_MAIN(MainWindowLayoutTest)
#include "main_window_layout_test.moc"
