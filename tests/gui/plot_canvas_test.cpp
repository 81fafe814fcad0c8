// The core headers come first: Qt's `slots` keyword macro would otherwise
// rewrite the program state's member of that name.
#include "plots/plots.h"
#include "support/fakes.h"
#include "window/main_context.h"

#include <QImage>
#include <QScreen>
#include <QtTest>
#include <limits>

#include "gui/qt_canvas.h"

namespace {

using vzr::gui::QtCanvas;

// At 96 dpi one pixel is 15 units: the plots are 320 x 158 and 320 x 159 pixels.
constexpr QSize kThickSize{320, 158};
constexpr QSize kRateSize{320, 159};

const QColor kBackground{24, 24, 24};
const QColor kGrid{60, 60, 160};
const QColor kRed{255, 0, 0};
const QColor kPoint{255, 255, 0};
const QColor kThickConnector{250, 250, 0};

QColor at(const QImage& image, int x, int y) {
  return image.pixelColor(x, y);
}

// Rows of column x that have the colour.
int rowsOf(const QImage& image, int x, const QColor& colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) n += at(image, x, y) == colour ? 1 : 0;
  return n;
}

// A one-layer program with threshold 1000 and a 200-second log: the
// thickness climbs by 10 Å per 3 s, the rate stays at 2.5 Å/s.
struct Run {
  explicit Run(double dpr = 1.0) : thick(2370, kThickSize, dpr), rate(2385, kRateSize, dpr) {
    vzr::INIT_LAYERS(p.state);
    auto& prog = p.state.program;
    prog.NLAYER = prog.LAYER_COUNT = 1;
    prog.CUR_LAYER = 1;
    prog.layer(1).THRESHOLD = 1000;
    p.state.SCALE_THICK = p.state.SCALE_RATE = p.state.SCALE_TIME = 1;
    p.state.RATE_SCALE = 5.0F;
    p.state.TAKT_GO = 200;
    for (int i = 1; i <= 200; ++i) {
      p.state.THICK_LOG[static_cast<std::size_t>(i)] = i * 1000 / 300;
      p.state.RATE_LOG[static_cast<std::size_t>(i)] = 2.5F;
    }
  }
  vzr::test::FakePlatform p;
  QtCanvas thick;
  QtCanvas rate;
  vzr::MainContext ctx{p.state,
                       p.controls,
                       {p.link, p.time, p.time, p.dialogs, p.files, thick, rate, p.fileDialogs},
                       {}};
};

}  // namespace

class PlotCanvasTest : public QObject {
  Q_OBJECT

 private slots:
  void drawsBothPlots() {
    Run run;
    vzr::SHOWPLOTS(run.ctx);
    const QImage& t = run.thick.image();
    const QImage& r = run.rate.image();
    QCOMPARE(t.size(), kThickSize);
    QCOMPARE(r.size(), kRateSize);

    QCOMPARE(at(t, 300, 6), kBackground);
    QCOMPARE(at(r, 300, 6), kBackground);
    QCOMPARE(at(t, 64, 100), kGrid);         // vertical at x = 960
    QCOMPARE(at(r, 100, 16), kGrid);         // horizontal at y = 240
    QCOMPARE(at(t, 319, 100), kBackground);  // the line at x = 4800 lies outside
    // Threshold at y = 480 and rate scale at y = 1200, three pixels wide.
    QCOMPARE(at(t, 10, 32), kRed);
    QCOMPARE(rowsOf(t, 10, kRed), 3);
    QCOMPARE(at(r, 10, 80), kRed);
    QCOMPARE(rowsOf(r, 10, kRed), 3);
    // Rate 2.5 of 5 at y = 1800; the trace ends at sample 200, x = 3200.
    QCOMPARE(at(r, 200, 120), kPoint);
    QCOMPARE(rowsOf(r, 200, kPoint), 2);
    QCOMPARE(at(r, 212, 120), kPoint);
    QCOMPARE(at(r, 216, 120), kBackground);
    // Sample 150 (thickness 500) lies at x = 2400, y = 1440.
    QCOMPARE(at(t, 160, 96), kThickConnector);
    QCOMPARE(at(t, 160, 60), kBackground);
  }

  // A new sample repaints only the columns it drew; whatever is drawn, the
  // window shows the canvas as it stands: new samples rising, falling,
  // beyond the top, missing, a threshold typed, a redraw and a clear.
  void theWindowShowsTheCanvasAfterEveryDrawing() {
    Run run;
    QWidget window;
    vzr::gui::PlotWidget thick(run.thick, &window);
    vzr::gui::PlotWidget rate(run.rate, &window);
    rate.move(0, kThickSize.height() + 2);
    window.resize(kThickSize.width(), kThickSize.height() + kRateSize.height() + 2);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto shows = [&](const char* what) {
      QCoreApplication::processEvents();
      const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
      for (auto [w, c] : {std::pair{&thick, &run.thick}, std::pair{&rate, &run.rate}}) {
        const QImage shown =
            screen.copy(QRect(w->pos(), w->size())).convertToFormat(QImage::Format_RGB32);
        QVERIFY2(shown == c->image().convertToFormat(QImage::Format_RGB32), what);
      }
    };
    vzr::SHOWPLOTS(run.ctx);
    shows("the first drawing");
    const auto sample = [&](int i, int thickness, float rateValue) {
      auto& s = run.p.state;
      s.TAKT_GO = i;
      s.THICK_LOG[static_cast<std::size_t>(i)] = thickness;
      s.RATE_LOG[static_cast<std::size_t>(i)] = rateValue;
      vzr::drawSample(run.ctx, i, rateValue);
    };
    sample(201, 700, 5.0F);
    shows("a step up");
    sample(202, 100, 0.5F);
    shows("a step down");
    sample(203, 5000, 50.0F);
    shows("beyond the top");
    sample(204, 5000, std::numeric_limits<float>::quiet_NaN());
    shows("a missing rate");
    sample(205, 710, std::numeric_limits<float>::infinity());
    shows("an endless rate");
    run.p.state.program.layer(1).THRESHOLD = 800;
    vzr::SHOWPLOTS(run.ctx);
    shows("a threshold typed");
    run.rate.clear();
    shows("a clear");
  }

  void keepsTheDrawingUntilCleared() {
    Run run;
    vzr::SHOWPLOTS(run.ctx);
    run.p.state.TAKT_GO = 201;
    run.p.state.RATE_LOG[201] = 5.0F;
    vzr::drawSample(run.ctx, 201, 5.0);
    const QImage& r = run.rate.image();
    QCOMPARE(at(r, 200, 120), kPoint);  // the earlier trace is still there
    QCOMPARE(at(r, 214, 80), kPoint);   // x = 3216, y = 1200, over the red line
    QCOMPARE(at(r, 214, 100), kPoint);  // the step up from 1800
    run.rate.clear();
    QCOMPARE(at(r, 214, 80), kBackground);
    QCOMPARE(at(r, 64, 100), kBackground);
  }

  void staysCrispOnADenseScreen() {
    Run run(2.0);
    vzr::SHOWPLOTS(run.ctx);
    const QImage& t = run.thick.image();
    QCOMPARE(t.size(), QSize(640, 316));
    QCOMPARE(t.devicePixelRatio(), 2.0);
    QCOMPARE(rowsOf(t, 20, kRed), 6);
    int gridColumns = 0;
    for (int x = 120; x < 136; ++x) gridColumns += at(t, x, 200) == kGrid ? 1 : 0;
    QCOMPARE(gridColumns, 2);  // the line at x = 960, one logical pixel wide
  }

  // A redraw of values a canvas already holds leaves it alone; anything
  // drawn or rescaled since, or any value changed, draws it again, and then
  // as a first drawing of those values would.
  void aRedrawOfTheSameValuesLeavesThePlotAsItIs() {
    Run run;
    int thickChanges = 0;
    int rateChanges = 0;
    run.thick.setOnChange([&](const QRect&) { ++thickChanges; });
    run.rate.setOnChange([&](const QRect&) { ++rateChanges; });
    const auto redraw = [&] {
      run.thick.markShown();
      run.rate.markShown();
      thickChanges = rateChanges = 0;
      vzr::SHOWPLOTS(run.ctx);
    };
    // Both as a fresh pair of canvases draws them now.
    const auto asFresh = [&](double dpr) {
      Run fresh(dpr);
      fresh.p.state = run.p.state;
      vzr::SHOWPLOTS(fresh.ctx);
      QCOMPARE(run.thick.image().convertToFormat(QImage::Format_RGB32),
               fresh.thick.image().convertToFormat(QImage::Format_RGB32));
      QCOMPARE(run.rate.image().convertToFormat(QImage::Format_RGB32),
               fresh.rate.image().convertToFormat(QImage::Format_RGB32));
    };

    redraw();
    QCOMPARE(thickChanges, 1);
    QCOMPARE(rateChanges, 1);
    redraw();
    QCOMPARE(thickChanges, 0);
    QCOMPARE(rateChanges, 0);
    QCOMPARE(run.thick.image().format(), QImage::Format_Indexed8);

    // Another threshold: the thickness plot only.
    run.p.state.program.layer(1).THRESHOLD = 800;
    redraw();
    QCOMPARE(thickChanges, 1);
    QCOMPARE(rateChanges, 0);
    asFresh(1.0);

    // A sample drawn with its live rate, then the redraw: the logged rate.
    run.p.state.TAKT_GO = 201;
    run.p.state.THICK_LOG[201] = 700;
    run.p.state.RATE_LOG[201] = 5.0F;
    vzr::drawSample(run.ctx, 201, 1.0);
    redraw();
    QCOMPARE(thickChanges, 1);
    QCOMPARE(rateChanges, 1);
    asFresh(1.0);

    // One logged value changed, the count of samples the same.
    run.p.state.RATE_LOG[100] = 4.0F;
    redraw();
    QCOMPARE(thickChanges, 0);
    QCOMPARE(rateChanges, 1);
    asFresh(1.0);

    // Something else drawn over the plot.
    run.thick.point(100.0F, 100.0F, vzr::Rgb{1, 2, 3});
    redraw();
    QCOMPARE(thickChanges, 1);
    QCOMPARE(rateChanges, 0);
    asFresh(1.0);

    // Rescaled smoothly: the redraw makes it crisp again.
    run.thick.resize(kThickSize, 2.0);
    run.rate.resize(kRateSize, 2.0);
    redraw();
    QCOMPARE(thickChanges, 1);
    QCOMPARE(rateChanges, 1);
    asFresh(2.0);
  }

  void clipsWhatLiesOutside() {
    QtCanvas c(2370, kThickSize);
    c.setPenWidth(1);
    const vzr::Rgb red{255, 0, 0};
    c.line(-48000.0F, -48000.0F, 48000.0F, 48000.0F, red);
    c.line(4000.0F, -1e30F, 4000.0F, 1e30F, red);
    // Far away or not numbers: nothing may break, nothing is drawn in the area.
    c.line(-1e30F, 1e30F, 1e30F, 1e29F, red);
    c.point(1e30F, 5.0F, red);
    c.point(-1e30F, -1e30F, red);
    c.line(0.0F, std::numeric_limits<float>::quiet_NaN(), 10.0F, 10.0F, red);
    c.fillRect(0.0F, 0.0F, std::numeric_limits<float>::infinity(), 100.0F, red);
    const QImage& img = c.image();
    QCOMPARE(at(img, 100, 100), kRed);  // the diagonal crosses at 1500, 1500
    QCOMPARE(at(img, 30, 30), kRed);
    QCOMPARE(rowsOf(img, 266, kRed), img.height());
    QCOMPARE(at(img, 300, 10), kBackground);
    QCOMPARE(at(img, 0, 150), kBackground);
  }

  void keepsEveryColourAndWhatWasDrawnBeforeASlantedLine() {
    // 300 one-pixel columns of different colours: more than a table of 256
    // holds, so the picture goes on in 32-bit pixels with nothing changed.
    QtCanvas c(2370, kThickSize);
    c.setPenWidth(1);
    const auto colourOf = [](int i) {
      return vzr::Rgb{std::uint8_t(i % 256), std::uint8_t(i / 256), 7};
    };
    for (int i = 0; i < 300; ++i) {
      const float x = 15.0F * float(i) + 7.5F;  // the centre of column i
      c.line(x, 0.0F, x, 2370.0F, colourOf(i));
    }
    for (int i = 0; i < 300; ++i) {
      const vzr::Rgb want = colourOf(i);
      QCOMPARE(at(c.image(), i, 50), QColor(want.r, want.g, want.b));
    }
    QCOMPARE(at(c.image(), 310, 50), kBackground);

    // A fill of the whole area starts again; a slanted line over bands
    // leaves the bands as they were where it does not pass.
    c.fillRect(0.0F, 0.0F, 4800.0F, 2370.0F, vzr::Rgb{24, 24, 24});
    c.line(0.0F, 600.0F, 4800.0F, 600.0F, vzr::Rgb{60, 60, 160});  // row 40
    c.point(3000.0F, 1500.0F, vzr::Rgb{255, 255, 0});              // pixel 200, 100
    c.line(0.0F, 0.0F, 2370.0F, 2370.0F, vzr::Rgb{255, 0, 0});     // the diagonal x = y
    const QImage& img = c.image();
    QCOMPARE(at(img, 120, 120), kRed);
    QCOMPARE(at(img, 300, 40), kGrid);
    QCOMPARE(at(img, 40, 41), kBackground);
    QCOMPARE(at(img, 200, 100), kPoint);
    QCOMPARE(at(img, 201, 101), kBackground);
    QCOMPARE(rowsOf(img, 300, kGrid), 1);
    QCOMPARE(rowsOf(img, 300, kRed), 0);
  }

  void aResizedDrawingIsScaledUntilTheNextRedraw() {
    QtCanvas c(2370, kThickSize);
    c.setPenWidth(1);
    c.fillRect(0.0F, 0.0F, 2400.0F, 2370.0F, vzr::Rgb{255, 0, 0});  // the left half red
    c.resize(QSize(640, 316), 1.0);
    const QImage& img = c.image();
    QCOMPARE(img.size(), QSize(640, 316));
    QCOMPARE(at(img, 100, 100), kRed);
    QCOMPARE(at(img, 500, 100), kBackground);
    // Where the halves meet the smooth scaling mixes them.
    const QColor edge = at(img, 319, 100);
    QVERIFY2(edge != kRed && edge != kBackground, qPrintable(edge.name()));
    c.clear();
    QCOMPARE(at(img, 100, 100), kBackground);
    QCOMPARE(at(img, 319, 100), kBackground);
  }

  void widgetShowsTheCanvasInOneBlit() {
    vzr::gui::PlotWidget w(2385);
    QCOMPARE(w.canvas().pixelSize(), kRateSize);  // drawable before it is shown
    w.canvas().setPenWidth(3);
    w.canvas().line(0.0F, 1200.0F, 4800.0F, 1200.0F, vzr::Rgb{255, 0, 0});
    QImage shown = w.grab().toImage();
    QCOMPARE(at(shown, 50, 80), kRed);
    QCOMPARE(at(shown, 50, 40), kBackground);

    w.resize(640, 318);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.canvas().pixelSize(), QSize(640, 318));
    w.canvas().clear();
    w.canvas().setPenWidth(3);
    w.canvas().line(0.0F, 1200.0F, 4800.0F, 1200.0F, vzr::Rgb{255, 0, 0});
    shown = w.grab().toImage();
    QCOMPARE(at(shown, 50, 160), kRed);
    QCOMPARE(at(shown, 50, 80), kBackground);
  }
};

QTEST_MAIN(PlotCanvasTest)
#include "plot_canvas_test.moc"
