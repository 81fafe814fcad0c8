// A display box paints its parent's background and its panel from a kept
// picture: its pixels must be those of a plain read-only text box, through
// every change a display goes through (texts, colours, enabling), at pixel
// ratio 1 and 2, both when the window is drawn whole and when a change
// repaints the box alone.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QtTest>
#include <functional>
#include <memory>

#include "gui/display_box.h"
#include "gui/main_view.h"
#include "gui/widget_helpers.h"

namespace {

using vzr::Rgb;

constexpr Rgb kGrey{212, 208, 200};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kAmber{255, 191, 0};
constexpr Rgb kRed{255, 0, 0};

// A window like the main one: a client of one colour, a caption label
// beneath, and the box made as the layout makes a display.
struct Form {
  QWidget window;
  QLineEdit* box = nullptr;

  Form(bool displayBox, Qt::Alignment align, const QRect& where, bool labelBeneath) {
    window.setAutoFillBackground(true);
    vzr::gui::setBackground(&window, kGrey);
    window.resize(200, 100);
    if (labelBeneath) {
      auto* label = new QLabel("Толщина", &window);
      label->setAutoFillBackground(true);
      label->setGeometry(where.adjusted(-6, -6, 0, 0));
    }
    box = displayBox ? new vzr::gui::DisplayBox("0", &window) : new QLineEdit("0", &window);
    box->setGeometry(where);
    box->setAlignment(align);
    box->setTextMargins(0, 0, 0, 0);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    QFont f("Arial");
    f.setPointSizeF(18);
    f.setBold(true);
    box->setFont(f);
  }
};

QImage rendered(QWidget& w, double dpr) {
  QImage img(w.size() * dpr, QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  img.fill(Qt::transparent);
  w.render(&img);
  return img;
}

QImage onScreen(QWidget& w) {
  return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// What a display goes through during a session, in order: each step after
// the one before, so a picture kept from an earlier state shows.
struct Step {
  const char* what;
  std::function<void(QLineEdit&)> apply;
};

std::vector<Step> steps() {
  return {
      {"first text", [](QLineEdit& b) { b.setText("5990000.00"); }},
      {"next text", [](QLineEdit& b) { b.setText("1234.5"); }},
      {"white", [](QLineEdit& b) { vzr::gui::setBackground(&b, kWhite); }},
      {"amber", [](QLineEdit& b) { vzr::gui::setBackground(&b, kAmber); }},
      {"text on amber", [](QLineEdit& b) { b.setText("-12.34"); }},
      {"red", [](QLineEdit& b) { vzr::gui::setBackground(&b, kRed); }},
      {"disabled", [](QLineEdit& b) { b.setEnabled(false); }},
      {"text while disabled", [](QLineEdit& b) { b.setText("100"); }},
      {"enabled, white",
       [](QLineEdit& b) {
         b.setEnabled(true);
         vzr::gui::setBackground(&b, kWhite);
       }},
      {"window colour changed",
       [](QLineEdit& b) { vzr::gui::setBackground(b.parentWidget(), kWhite); }},
      {"too long to fit", [](QLineEdit& b) { b.setText("01234567.8901234567"); }},
      {"empty", [](QLineEdit& b) { b.setText(""); }},
      {"smaller font",
       [](QLineEdit& b) {
         QFont f = b.font();
         f.setPointSizeF(f.pointSizeF() * 0.95);
         b.setFont(f);
         b.setText("9876543.21");
       }},
  };
}

struct Case {
  const char* what;
  Qt::Alignment align;
  QRect where;
  bool labelBeneath;
  bool paintsBackground;
};

const Case kCases[] = {
    {"right aligned", Qt::AlignRight | Qt::AlignVCenter, {20, 20, 123, 57}, false, true},
    {"centred", Qt::AlignHCenter | Qt::AlignVCenter, {31, 17, 90, 40}, false, true},
    {"left aligned", Qt::AlignLeft | Qt::AlignVCenter, {5, 50, 150, 30}, false, true},
    {"over a caption", Qt::AlignRight | Qt::AlignVCenter, {20, 20, 123, 57}, true, false},
};

}  // namespace

class DisplayBoxTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { vzr::gui::installFontSubstitutes(); }

  void drawsAsAPlainTextBoxWhenDrawnWhole() {
    for (const Case& c : kCases) {
      for (const double dpr : {1.0, 2.0, 1.5}) {
        Form plain(false, c.align, c.where, c.labelBeneath);
        Form ours(true, c.align, c.where, c.labelBeneath);
        plain.window.show();
        ours.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ours.window));
        QCOMPARE(static_cast<vzr::gui::DisplayBox*>(ours.box)->paintsBackground(),
                 c.paintsBackground);
        for (const Step& s : steps()) {
          s.apply(*plain.box);
          s.apply(*ours.box);
          const QString where = QString("%1, %2, ratio %3").arg(c.what, s.what).arg(dpr);
          QVERIFY2(rendered(ours.window, dpr) == rendered(plain.window, dpr), qPrintable(where));
        }
      }
    }
  }

  void drawsAsAPlainTextBoxWhenItAloneIsRepainted() {
    for (const Case& c : kCases) {
      Form plain(false, c.align, c.where, c.labelBeneath);
      Form ours(true, c.align, c.where, c.labelBeneath);
      plain.window.show();
      ours.window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&plain.window));
      QVERIFY(QTest::qWaitForWindowExposed(&ours.window));
      for (const Step& s : steps()) {
        s.apply(*plain.box);
        s.apply(*ours.box);
        QCoreApplication::processEvents();
        QVERIFY2(onScreen(ours.window) == onScreen(plain.window),
                 qPrintable(QString("%1, %2").arg(c.what, s.what)));
      }
    }
  }
};

QTEST_MAIN(DisplayBoxTest)
#include "display_box_test.moc"
