// The number displays draw themselves in fewer steps than the plain Qt
// widgets they are: a display box paints its parent's background and its
// panel from a kept picture, a number label fills its background and draws
// its text with one painter. Their pixels must be the plain widgets' through
// every change a display goes through (texts, colours, enabling, a border,
// the font), at pixel ratio 1, 1.5 and 2, both when the window is drawn
// whole and when a change repaints the display alone.
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolTip>
#include <QtTest>
#include <functional>

#include "gui/display_box.h"
#include "gui/live_box.h"
#include "gui/main_view.h"
#include "gui/number_label.h"
#include "gui/widget_helpers.h"

namespace {

using vzr::Rgb;

constexpr Rgb kGrey{212, 208, 200};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kAmber{255, 191, 0};
constexpr Rgb kRed{255, 0, 0};

enum class Kind { Box, Label, Live };

void setText(QWidget& w, const QString& text) {
  if (auto* n = dynamic_cast<vzr::gui::NumberLabel*>(&w))
    n->setText(text);
  else if (auto* l = qobject_cast<QLabel*>(&w))
    l->setText(text);
  if (auto* e = qobject_cast<QLineEdit*>(&w)) e->setText(text);
  if (auto* live = qobject_cast<vzr::gui::LiveBox*>(&w)) live->setText(text);
}

// A live box is held to the plain box's pixels too.
QWidget* makeBox(Kind kind, bool ours, Qt::Alignment align, QWidget* parent) {
  if (ours && kind == Kind::Live) {
    auto* live = new vzr::gui::LiveBox("0", parent);
    live->setAlignment(align);
    return live;
  }
  QLineEdit* box = ours ? new vzr::gui::DisplayBox("0", parent) : new QLineEdit("0", parent);
  box->setAlignment(align);
  box->setTextMargins(0, 0, 0, 0);
  box->setReadOnly(true);
  box->setFocusPolicy(Qt::NoFocus);
  return box;
}

// A window like the main one: a client of one colour, perhaps a caption
// beneath, and the display made as the layout makes it. In a column the
// display is the middle one of three boxes that overlap by a pixel, as the
// cells of the table do.
struct Form {
  QWidget window;
  QWidget* display = nullptr;

  Form(Kind kind, bool ours, Qt::Alignment align, const QRect& where, bool captionBeneath,
       bool column = false) {
    window.setAutoFillBackground(true);
    vzr::gui::setBackground(&window, kGrey);
    window.resize(200, 100);
    if (captionBeneath) {
      auto* caption = new QLabel("Толщина", &window);
      caption->setAutoFillBackground(true);
      caption->setGeometry(where.adjusted(-6, -6, 0, 0));
    }
    if (kind != Kind::Label && column) {
      QWidget* lower = makeBox(kind, ours, align, &window);
      lower->setObjectName("lower");
      lower->setGeometry(where.translated(0, 1 - where.height()));
      display = makeBox(kind, ours, align, &window);
      QWidget* upper = makeBox(kind, ours, align, &window);
      upper->setObjectName("upper");
      upper->setGeometry(where.translated(0, where.height() - 1));
    } else if (kind != Kind::Label) {
      display = makeBox(kind, ours, align, &window);
    } else {
      QLabel* label = ours ? new vzr::gui::NumberLabel("0", &window) : new QLabel("0", &window);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(align);
      label->setAutoFillBackground(true);
      vzr::gui::setBackground(label, kGrey);
      display = label;
    }
    display->setGeometry(where);
    // As the layout gives number displays: laid out without shaping.
    QFont f("Arial");
    f.setPointSizeF(18);
    f.setBold(true);
    f.setStyleStrategy(QFont::PreferNoShaping);
    display->setFont(f);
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
// the one before, so a picture kept from an earlier state would show.
struct Step {
  const char* what;
  std::function<void(QWidget&)> apply;
};

// A neighbour in a column, if there is one.
void withNeighbour(QWidget& d, const char* name, const std::function<void(QWidget&)>& apply) {
  if (auto* w = d.parentWidget()->findChild<QWidget*>(name)) apply(*w);
}

std::vector<Step> steps() {
  using vzr::gui::setBackground;
  std::vector<Step> all = {
      {"first text", [](QWidget& d) { setText(d, "5990000.00"); }},
      {"next text", [](QWidget& d) { setText(d, "1234.5"); }},
      {"white", [](QWidget& d) { setBackground(&d, kWhite); }},
      {"amber", [](QWidget& d) { setBackground(&d, kAmber); }},
      {"text on amber", [](QWidget& d) { setText(d, "-12.34"); }},
      {"red", [](QWidget& d) { setBackground(&d, kRed); }},
      {"disabled", [](QWidget& d) { d.setEnabled(false); }},
      {"text while disabled", [](QWidget& d) { setText(d, "100"); }},
      {"enabled, white",
       [](QWidget& d) {
         d.setEnabled(true);
         setBackground(&d, kWhite);
       }},
      {"blue text",
       [](QWidget& d) {
         QPalette p = d.palette();
         p.setColor(QPalette::Text, Qt::blue);
         d.setPalette(p);
         setText(d, "15.7");
       }},
      {"a border",
       [](QWidget& d) {
         if (auto* l = qobject_cast<QLabel*>(&d)) l->setFrameShape(QFrame::Box);
         setText(d, "15.8");
       }},
      {"no border",
       [](QWidget& d) {
         if (auto* l = qobject_cast<QLabel*>(&d)) l->setFrameShape(QFrame::NoFrame);
         setText(d, "15.9");
       }},
      {"window colour changed", [](QWidget& d) { setBackground(d.parentWidget(), kWhite); }},
      {"too long to fit", [](QWidget& d) { setText(d, "01234567.8901234567"); }},
      {"the box beneath amber",
       [](QWidget& d) {
         withNeighbour(d, "lower", [](QWidget& w) { setBackground(&w, kAmber); });
       }},
      {"the box above red",
       [](QWidget& d) { withNeighbour(d, "upper", [](QWidget& w) { setBackground(&w, kRed); }); }},
      {"text between coloured boxes", [](QWidget& d) { setText(d, "77.7"); }},
      {"the box beneath disabled",
       [](QWidget& d) { withNeighbour(d, "lower", [](QWidget& w) { w.setEnabled(false); }); }},
      {"the box beneath hidden",
       [](QWidget& d) {
         withNeighbour(d, "lower", [](QWidget& w) { w.hide(); });
         setText(d, "78.8");
       }},
      {"the box beneath shown, white",
       [](QWidget& d) {
         withNeighbour(d, "lower", [](QWidget& w) {
           w.setEnabled(true);
           setBackground(&w, kWhite);
           w.show();
         });
       }},
      {"the box beneath moved aside",
       [](QWidget& d) {
         withNeighbour(d, "lower", [](QWidget& w) { w.move(w.pos() + QPoint(30, 0)); });
       }},
      {"the box beneath moved away",
       [](QWidget& d) {
         withNeighbour(d, "lower", [](QWidget& w) { w.move(w.pos() - QPoint(0, 30)); });
       }},
      {"wider", [](QWidget& d) { d.resize(d.width() + 2, d.height()); }},
      {"the box beneath moved back",
       [](QWidget& d) {
         withNeighbour(d, "lower", [](QWidget& w) { w.move(w.pos() - QPoint(30, -30)); });
       }},
      {"the box above hidden",
       [](QWidget& d) { withNeighbour(d, "upper", [](QWidget& w) { w.hide(); }); }},
      {"the box above shown",
       [](QWidget& d) { withNeighbour(d, "upper", [](QWidget& w) { w.show(); }); }},
      {"empty", [](QWidget& d) { setText(d, ""); }},
      {"smaller font",
       [](QWidget& d) {
         QFont f = d.font();
         f.setPointSizeF(f.pointSizeF() * 0.95);
         d.setFont(f);
         setText(d, "9876543.21");
       }},
      {"the font back, the same text",
       [](QWidget& d) {
         QFont f = d.font();
         f.setPointSizeF(f.pointSizeF() / 0.95);
         d.setFont(f);
       }},
  };
  // Every character of a number last on its line, where a glyph that
  // reaches past its advance widens the line.
  static const char* const kEndings[] = {"-9.80",           "8.71", "76.2", "6543", "5.4", "43.5",
                                         "-3.26",           "2.17", "10.8", "0.9",  "9-",  "1.",
                                         "0123456789.01234"};
  for (const char* text : kEndings) all.push_back({text, [text](QWidget& d) { setText(d, text); }});
  // A falling frequency: a few glyphs change in place, in the middle too,
  // beside a "4" that reaches into its neighbour, and back to fewer digits.
  static const char* const kFalling[] = {
      "009378365.37", "009378365.21", "009378364.98", "009378299.99", "009374444.41",
      "009374141.44", "009371.1",     "009378365.37", "1.1",          "101"};
  for (const char* text : kFalling) all.push_back({text, [text](QWidget& d) { setText(d, text); }});
  return all;
}

struct Case {
  const char* what;
  Kind kind;
  Qt::Alignment align;
  QRect where;
  bool captionBeneath;
  bool column = false;
};

const Case kCases[] = {
    {"box, right aligned", Kind::Box, Qt::AlignRight | Qt::AlignVCenter, {20, 20, 123, 57}, false},
    {"box, centred", Kind::Box, Qt::AlignHCenter | Qt::AlignVCenter, {31, 17, 90, 40}, false},
    {"box, left aligned", Kind::Box, Qt::AlignLeft | Qt::AlignVCenter, {5, 50, 150, 30}, false},
    {"box over a caption", Kind::Box, Qt::AlignRight | Qt::AlignVCenter, {20, 20, 123, 57}, true},
    {"live box, right aligned",
     Kind::Live,
     Qt::AlignRight | Qt::AlignVCenter,
     {20, 20, 123, 57},
     false},
    {"live box, centred", Kind::Live, Qt::AlignHCenter | Qt::AlignVCenter, {31, 17, 90, 40}, false},
    {"live box, left aligned",
     Kind::Live,
     Qt::AlignLeft | Qt::AlignVCenter,
     {5, 50, 150, 30},
     false},
    {"live box over a caption",
     Kind::Live,
     Qt::AlignRight | Qt::AlignVCenter,
     {20, 20, 123, 57},
     true},
    // At ratio 1.5 the first column lies on whole device pixels, the second not.
    {"a column of live boxes",
     Kind::Live,
     Qt::AlignRight | Qt::AlignVCenter,
     {20, 40, 43, 19},
     false,
     true},
    {"a column of live boxes off the pixel grid",
     Kind::Live,
     Qt::AlignRight | Qt::AlignVCenter,
     {21, 41, 43, 19},
     false,
     true},
    {"label, left aligned",
     Kind::Label,
     Qt::AlignLeft | Qt::AlignVCenter,
     {20, 20, 115, 21},
     false},
    {"label, centred", Kind::Label, Qt::AlignHCenter | Qt::AlignVCenter, {31, 17, 77, 39}, false},
    {"label, right aligned",
     Kind::Label,
     Qt::AlignRight | Qt::AlignVCenter,
     {5, 50, 150, 30},
     true},
    // Lower than its line, off the pixel grid at ratio 1.5: the line
    // reaches out above and below and is clipped.
    {"label, centred, lower than its line",
     Kind::Label,
     Qt::AlignHCenter | Qt::AlignVCenter,
     {21, 41, 44, 20},
     false},
    {"label, at the bottom",
     Kind::Label,
     Qt::AlignLeft | Qt::AlignBottom,
     {20, 20, 115, 33},
     false},
};

}  // namespace

class NumberDisplaysTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { vzr::gui::installFontSubstitutes(); }

  void drawAsThePlainWidgetsWhenDrawnWhole() {
    for (const Case& c : kCases) {
      for (const double dpr : {1.0, 2.0, 1.5}) {
        Form plain(c.kind, false, c.align, c.where, c.captionBeneath, c.column);
        Form ours(c.kind, true, c.align, c.where, c.captionBeneath, c.column);
        plain.window.show();
        ours.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ours.window));
        for (const Step& s : steps()) {
          s.apply(*plain.display);
          s.apply(*ours.display);
          const QString where = QString("%1, %2, ratio %3").arg(c.what, s.what).arg(dpr);
          QVERIFY2(rendered(ours.window, dpr) == rendered(plain.window, dpr), qPrintable(where));
        }
      }
    }
  }

  void drawAsThePlainWidgetsWhenRepaintedAlone() {
    for (const Case& c : kCases) {
      Form plain(c.kind, false, c.align, c.where, c.captionBeneath, c.column);
      Form ours(c.kind, true, c.align, c.where, c.captionBeneath, c.column);
      plain.window.show();
      ours.window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&plain.window));
      QVERIFY(QTest::qWaitForWindowExposed(&ours.window));
      for (const Step& s : steps()) {
        s.apply(*plain.display);
        s.apply(*ours.display);
        // A child shown again is drawn at the next round of the loop.
        for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
        QVERIFY2(onScreen(ours.window) == onScreen(plain.window),
                 qPrintable(QString("%1, %2").arg(c.what, s.what)));
      }
    }
  }

  void aLiveLinePaintsThePanelBeneathItOnlyWhereNothingElseLiesThere() {
    for (const Case& c : kCases) {
      if (c.kind != Kind::Live) continue;
      Form ours(c.kind, true, c.align, c.where, c.captionBeneath, c.column);
      ours.window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&ours.window));
      // A neighbour in a column overlaps the frame only, not the contents.
      QCOMPARE(static_cast<vzr::gui::LiveBox*>(ours.display)->linePaintsBeneath(),
               !c.captionBeneath);
    }
  }

  void aLiveBoxIsReadAsTheTextItShows() {
    QWidget window;
    auto* live = new vzr::gui::LiveBox("0", &window);
    live->setText("1234");
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(live);
    QVERIFY(read != nullptr);
    QCOMPARE(read->text(QAccessible::Name), QString("1234"));
    QCOMPARE(read->text(QAccessible::Value), QString("1234"));
    QVERIFY(read->state().readOnly);
    live->setText("-5");
    QCOMPARE(read->text(QAccessible::Name), QString("-5"));
  }

  void aLiveBoxShowsItsTooltipUnderTheMouse() {
    // The line's child covers most of the box: the mouse passes through it.
    QWidget window;
    window.resize(200, 100);
    auto* live = new vzr::gui::LiveBox("12", &window);
    live->setGeometry(20, 20, 123, 57);
    live->setToolTip("До порога: 250 Å");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseMove(&window, live->geometry().center());
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), live->toolTip());
  }

  void aBoxPaintsTheBackgroundOnlyWhereNothingLiesBeneath() {
    for (const Case& c : kCases) {
      if (c.kind != Kind::Box) continue;
      Form ours(c.kind, true, c.align, c.where, c.captionBeneath, c.column);
      ours.window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&ours.window));
      // In a column the box above overlaps the one beneath.
      QCOMPARE(static_cast<vzr::gui::DisplayBox*>(ours.display)->paintsBackground(),
               !c.captionBeneath && !c.column);
    }
  }
};

QTEST_MAIN(NumberDisplaysTest)
#include "number_displays_test.moc"
