// The number displays lay out their text without shaping (the cheaper path,
// taken at every frame): the pixels must be those of the shaped text, for the
// characters a number is made of, at the sizes the fitting gives and at
// pixel ratio 1 and 2.
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include <memory>

#include "app/main_layout.h"
#include "gui/layout_widgets.h"
#include "gui/live_box.h"
#include "gui/main_view.h"

namespace {

QImage picture(QWidget& w, double dpr) {
  QImage img(w.size() * dpr, QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  img.fill(Qt::transparent);
  w.render(&img);
  return img;
}

void setText(QWidget& w, const QString& text) {
  if (auto* l = qobject_cast<QLabel*>(&w)) l->setText(text);
  if (auto* e = qobject_cast<QLineEdit*>(&w)) e->setText(text);
  if (auto* live = qobject_cast<vzr::gui::LiveBox*>(&w)) live->setText(text);
}

}  // namespace

class NumberFontTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { vzr::gui::installFontSubstitutes(); }

  void unshapedNumbersLookAsShapedOnes() {
    // Texts of every display: frequencies, rates, thicknesses, signs, every
    // digit beside every other and beside the point.
    const QStringList texts = {"5990000.00", "0000000.00",  "-12.34",     "0.0",   "1234.5", "100",
                               "9876543.21", "01234567.89", "1.02030405", "-0.06", "7 8 9",  ""};
    vzr::gui::LayoutWidgets widgets(96.0);
    QWidget parent;
    int displays = 0;
    for (const vzr::LayoutElement& e : vzr::mainLayout()) {
      if ((e.flags & vzr::kNumber) == 0) continue;
      ++displays;
      std::unique_ptr<QWidget> w(vzr::gui::makeElementWidget(e, &parent));
      QVERIFY(w);
      widgets.add(e, w.get());
      const QFont unshaped = w->font();
      QCOMPARE(unshaped.styleStrategy() & QFont::PreferNoShaping, QFont::PreferNoShaping);
      QFont shaped = unshaped;
      shaped.setStyleStrategy(QFont::PreferDefault);
      // The designed size and two the fitting shrinks to.
      for (const double scale : {1.0, 0.95, 0.95 * 0.95 * 0.95}) {
        QFont a = shaped;
        QFont b = unshaped;
        a.setPointSizeF(shaped.pointSizeF() * scale);
        b.setPointSizeF(unshaped.pointSizeF() * scale);
        for (const double dpr : {1.0, 2.0}) {
          for (const QString& text : texts) {
            const QString where = QString("%1 at %2 pt, ratio %3: \"%4\"")
                                      .arg(QString::fromUtf8(e.name.data(), int(e.name.size())))
                                      .arg(a.pointSizeF())
                                      .arg(dpr)
                                      .arg(text);
            setText(*w, text);
            w->setFont(a);
            const QImage expected = picture(*w, dpr);
            w->setFont(b);
            QVERIFY2(picture(*w, dpr) == expected, qPrintable(where));
          }
        }
      }
    }
    // The frequency, the rate, the thickness, the threshold twice and the
    // table's thickness column.
    QVERIFY(displays >= 6);
  }
};

QTEST_MAIN(NumberFontTest)
#include "number_font_test.moc"
