// The plots' pixels, byte for byte, against pictures kept in tests/data/plots:
// whatever the drawing path does to be fast, the picture may not change.
// The pictures were drawn by the canvas as it was before its batched path
// existed (one call per point and connector); setting VZR_WRITE_PLOT_IMAGES=1
// writes them again from the code as it stands instead of comparing.
//
// The core headers come first: Qt's `slots` keyword macro would otherwise
// rewrite the program state's member of that name.
#include "plots/plots.h"
#include "support/fakes.h"
#include "window/main_context.h"

#include <QDir>
#include <QImage>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "gui/qt_canvas.h"

namespace {

using vzr::gui::QtCanvas;

struct Scene {
  const char* name;
  int threshold;
  int scaleTime;
  int scaleThick;
  int scaleRate;
  int samples;  // TAKT_GO; samples after the log's end are not drawn
  // Samples drawn one by one after the redraw, as the run tick does, with
  // a live rate that differs from the logged one.
  int liveFrom;
  int liveTo;
};

// A full log at the widest axis; a log zoomed in (most of it beyond the
// right edge, the thickness far above the top); no threshold (the
// thickness plot stays empty); a log half full that grows by single samples.
constexpr Scene kScenes[] = {
    {"full", 10000, 34, 1, 1, vzr::kMaxSamples, 0, -1},
    {"zoomed", 300, 1, 2, 3, vzr::kMaxSamples, 0, -1},
    {"nothreshold", 0, 17, 1, 1, 6000, 0, -1},
    {"growing", 2500, 17, 1, 2, 4990, 4991, 5010},
};

// Thickness that climbs with steps, falls back twice (a new reference) and
// goes negative for a stretch; a rate that wobbles, spikes beyond both edges
// and has stretches that are not numbers or infinite. Integers only, so that
// the same log comes out everywhere.
void fillLog(vzr::ProgramState& s) {
  for (int i = 0; i <= vzr::kMaxSamples; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    int thick = i + (i / 97) * 13;
    if (i > 3000 && i < 3400) thick = 200 - (i - 3000);
    if (i > 7000) thick = (i - 7000) * 2;
    s.THICK_LOG[ui] = thick;
    float rate = 5.0F + static_cast<float>((i * 37) % 101 - 50) / 25.0F;
    if (i % 613 == 0) rate = 40.0F;
    if (i % 887 == 0) rate = -6.0F;
    if (i > 1500 && i < 1530) rate = std::numeric_limits<float>::quiet_NaN();
    if (i > 8200 && i < 8210) rate = std::numeric_limits<float>::infinity();
    s.RATE_LOG[ui] = rate;
  }
}

struct Drawn {
  QImage thick;
  QImage rate;
};

Drawn draw(const Scene& scene, double dpr) {
  vzr::test::FakePlatform p;
  QtCanvas thick(2370, QSize(320, 158), dpr);
  QtCanvas rate(2385, QSize(320, 159), dpr);
  vzr::MainContext ctx{p.state,
                       p.controls,
                       {p.link, p.time, p.time, p.dialogs, p.files, thick, rate, p.fileDialogs},
                       {}};
  vzr::ProgramState& s = p.state;
  vzr::INIT_LAYERS(s);
  s.program.NLAYER = s.program.LAYER_COUNT = 2;
  s.program.CUR_LAYER = 2;
  s.program.layer(2).THRESHOLD = static_cast<std::int16_t>(scene.threshold);
  s.SCALE_TIME = scene.scaleTime;
  s.SCALE_THICK = scene.scaleThick;
  s.SCALE_RATE = scene.scaleRate;
  s.RATE_SCALE = 5.0F;
  s.TAKT_GO = scene.samples;
  fillLog(s);
  // Drawn twice: a redraw over a drawing must give the same picture.
  vzr::SHOWPLOTS(ctx);
  vzr::SHOWPLOTS(ctx);
  for (int i = scene.liveFrom; i <= scene.liveTo; ++i) {
    s.TAKT_GO = i;
    vzr::drawSample(ctx, i, s.RATE_LOG[static_cast<std::size_t>(i)] + 0.75);
  }
  return {thick.image().copy(), rate.image().copy()};
}

QString picturePath(const Scene& scene, const char* plot, double dpr) {
  return QStringLiteral(VZR_SOURCE_DIR "/tests/data/plots/%1_%2_x%3.png")
      .arg(scene.name, plot)
      .arg(static_cast<int>(dpr));
}

// Empty when the pictures are the same pixel for pixel, else what differs.
QString difference(const QImage& drawn, const QImage& kept) {
  if (kept.isNull()) return QStringLiteral("no kept picture");
  if (drawn.size() != kept.size())
    return QStringLiteral("size %1x%2, kept %3x%4")
        .arg(drawn.width())
        .arg(drawn.height())
        .arg(kept.width())
        .arg(kept.height());
  const QImage a = drawn.convertToFormat(QImage::Format_RGB32);
  const QImage b = kept.convertToFormat(QImage::Format_RGB32);
  int differing = 0;
  QPoint first;
  for (int y = 0; y < a.height(); ++y) {
    const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      if (ra[x] == rb[x]) continue;
      if (differing++ == 0) first = QPoint(x, y);
    }
  }
  if (differing == 0) return {};
  return QStringLiteral("%1 pixels differ, the first at %2,%3: %4, kept %5")
      .arg(differing)
      .arg(first.x())
      .arg(first.y())
      .arg(a.pixelColor(first).name(), b.pixelColor(first).name());
}

// Empty when the images hold the same bytes: format, colour table, pixels.
QString byteDifference(const QImage& a, const QImage& b) {
  if (a.format() != b.format()) return QStringLiteral("another format");
  if (a.size() != b.size()) return QStringLiteral("another size");
  if (a.colorTable() != b.colorTable()) return QStringLiteral("another colour table");
  const auto rowBytes = static_cast<std::size_t>(a.width() * a.depth() / 8);
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), rowBytes) != 0)
      return QStringLiteral("row %1 differs").arg(y);
  return {};
}

// A trace that wanders up and down within a few columns and across them,
// with dots or connectors left out, ends not numbers or infinite, and
// levels far outside the area.
std::vector<vzr::TraceStep> wanderingTrace() {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  std::vector<vzr::TraceStep> steps;
  float before = 1200.0F;
  for (int k = 0; k < 3000; ++k) {
    const float x = -100.0F + static_cast<float>(k) * 1.7F;
    float dot = 1200.0F + static_cast<float>((k * 37) % 200 - 100) * static_cast<float>(k % 7);
    if (k % 500 == 250) dot = -1e30F;
    if (k % 611 == 17) dot = 1e30F;
    vzr::TraceStep step{x, dot, dot, before};
    if (k % 97 == 3) step.dot = kNan;
    if (k % 89 == 5) step.from = kNan;
    if (k % 401 == 7) step.to = kInf;
    if (k % 409 == 9) step.x = kNan;
    if (k % 13 == 0) step.from = before;  // a connector from the dot before to this one
    if (k % 13 == 0) step.to = dot;
    steps.push_back(step);
    before = dot;
  }
  return steps;
}

// Steps a few floats either side of where a band of the pen's width moves on
// to the next column, going back and forth across each such edge, and then
// the whole way back: samples that share their columns are taken together.
std::vector<vzr::TraceStep> alongColumnEdges(double dpr, int pen) {
  const double sx = static_cast<double>(std::lround(320 * dpr)) / 4800.0;
  const double half = pen * dpr / 2.0;
  std::vector<vzr::TraceStep> steps;
  const auto add = [&steps](float x) {
    const auto level = static_cast<float>(100 + 47 * static_cast<int>(steps.size() % 40));
    steps.push_back({x, level, level, level + 20.0F});
  };
  for (int k = 0; k < 40; ++k) {
    // Where the left edge moves on, and where the right one does.
    for (const double dx : {k + 0.5 + half, k + 0.5 - half}) {
      const auto edge = static_cast<float>(dx / sx);
      const float below = std::nextafter(edge, 0.0F);
      const float above = std::nextafter(edge, 1e9F);
      for (const float x :
           {edge, below, above, std::nextafter(below, 0.0F), edge, std::nextafter(above, 1e9F)})
        add(x);
    }
  }
  for (std::size_t k = steps.size(); k-- > 0;) add(steps[k].x);
  return steps;
}

}  // namespace

class PlotPixelsTest : public QObject {
  Q_OBJECT

 private slots:
  void theDrawingIsThePictureKept_data() {
    QTest::addColumn<int>("scene");
    QTest::addColumn<double>("dpr");
    for (int i = 0; i < static_cast<int>(std::size(kScenes)); ++i) {
      for (const double dpr : {1.0, 2.0}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 x%2").arg(kScenes[i].name).arg(dpr)))
            << i << dpr;
      }
    }
  }

  void theDrawingIsThePictureKept() {
    QFETCH(int, scene);
    QFETCH(double, dpr);
    const Scene& sc = kScenes[scene];
    const Drawn drawn = draw(sc, dpr);
    const struct {
      const char* plot;
      const QImage& image;
    } plots[] = {{"thick", drawn.thick}, {"rate", drawn.rate}};
    for (const auto& plot : plots) {
      const QString path = picturePath(sc, plot.plot, dpr);
      if (qEnvironmentVariableIntValue("VZR_WRITE_PLOT_IMAGES") == 1) {
        QDir().mkpath(QFileInfo(path).path());
        QVERIFY2(plot.image.save(path), qPrintable(path));
        continue;
      }
      // A byte a pixel as long as the plot has few colours.
      QCOMPARE(plot.image.format(), QImage::Format_Indexed8);
      const QString diff = difference(plot.image, QImage(path));
      QVERIFY2(diff.isEmpty(), qPrintable(path + ": " + diff));
    }
  }

  // A trace drawn in one call is byte for byte what its dots and connectors
  // drawn one by one give, whatever state the picture is in.
  void aTraceIsItsDotsAndConnectors() {
    const vzr::Rgb dot{255, 255, 0};
    const vzr::Rgb line{250, 250, 0};
    const auto nothing = [](QtCanvas&) {};
    const auto grid = [](QtCanvas& c) {
      c.setPenWidth(1);
      c.line(0.0F, 1200.0F, 4800.0F, 1200.0F, vzr::Rgb{60, 60, 160});
      c.line(960.0F, 0.0F, 960.0F, 2400.0F, vzr::Rgb{60, 60, 160});
    };
    // 256 colours in the table, the trace's dot among them: its connector's
    // colour is one too many.
    const auto nearlyFull = [](QtCanvas& c) {
      c.setPenWidth(1);
      for (int i = 0; i < 254; ++i) {
        const float x = 15.0F * static_cast<float>(i % 300) + 7.5F;
        c.line(x, 0.0F, x, 100.0F, vzr::Rgb{std::uint8_t(i), 1, 2});
      }
      c.point(4000.0F, 1000.0F, vzr::Rgb{255, 255, 0});
    };
    const auto slanted = [](QtCanvas& c) {
      c.setPenWidth(1);
      c.line(0.0F, 0.0F, 4800.0F, 2370.0F, vzr::Rgb{255, 0, 0});
    };
    const std::vector<vzr::TraceStep> wandering = wanderingTrace();
    const std::vector<vzr::TraceStep> edges1 = alongColumnEdges(1.0, 2);
    const std::vector<vzr::TraceStep> edges2 = alongColumnEdges(2.0, 2);
    const std::vector<vzr::TraceStep> edges15 = alongColumnEdges(1.5, 3);
    // A pen wider than the area: a dot covers all of it and starts the table again.
    const std::vector<vzr::TraceStep> covering{{1000.0F, 1000.0F, 1000.0F, 1200.0F},
                                               {2400.0F, 1200.0F, 800.0F, 1200.0F},
                                               {2500.0F, 1300.0F, 1300.0F, 1200.0F}};
    const struct Case {
      const char* name;
      double dpr;
      int pen;
      std::function<void(QtCanvas&)> before;
      const std::vector<vzr::TraceStep>* steps;
      QImage::Format format;  // of the picture after the trace
    } cases[] = {
        {"over a grid", 1.0, 2, grid, &wandering, QImage::Format_Indexed8},
        {"on a dense screen", 2.0, 2, grid, &wandering, QImage::Format_Indexed8},
        {"at a fractional ratio", 1.5, 3, nothing, &wandering, QImage::Format_Indexed8},
        {"with one pixel pen", 1.0, 1, nothing, &wandering, QImage::Format_Indexed8},
        {"a table that fills up", 1.0, 2, nearlyFull, &wandering, QImage::Format_RGB32},
        {"in 32-bit pixels", 1.0, 2, slanted, &wandering, QImage::Format_RGB32},
        {"a dot over the whole area", 1.0, 400, grid, &covering, QImage::Format_Indexed8},
        {"along the columns' edges", 1.0, 2, grid, &edges1, QImage::Format_Indexed8},
        {"along the columns' edges, dense", 2.0, 2, grid, &edges2, QImage::Format_Indexed8},
        {"along the columns' edges, fractional", 1.5, 3, nothing, &edges15,
         QImage::Format_Indexed8},
    };
    for (const Case& c : cases) {
      QtCanvas batched(2370, QSize(320, 158), c.dpr);
      QtCanvas single(2370, QSize(320, 158), c.dpr);
      for (QtCanvas* canvas : {&batched, &single}) {
        c.before(*canvas);
        canvas->setPenWidth(c.pen);
      }
      batched.trace(*c.steps, dot, line);
      single.Canvas::trace(*c.steps, dot, line);  // point() and line() one by one
      const QString diff = byteDifference(batched.image(), single.image());
      QVERIFY2(diff.isEmpty(), qPrintable(QString(c.name) + ": " + diff));
      QVERIFY2(batched.image().format() == c.format, c.name);
    }
  }

  // The widget draws its plot a band of rows at a time, and of a repaint
  // only the part asked for: on the window the same pixels as the whole
  // image drawn at once, there and nowhere else, at any pixel ratio.
  void theBandsOfRowsAreTheWholeImage() {
    for (const double dpr : {1.0, 1.25, 1.5, 2.0, 3.0}) {
      const Drawn drawn = draw(kScenes[0], dpr);
      for (const QImage& image : {drawn.thick, drawn.thick.convertToFormat(QImage::Format_RGB32)}) {
        QImage white(image.size(), QImage::Format_RGB32);
        white.setDevicePixelRatio(dpr);
        white.fill(Qt::white);
        QImage whole = white.copy();
        {
          QPainter p(&whole);
          p.drawImage(QPointF(0, 0), image);
        }
        // A few columns (a new sample), an odd corner, a band of rows, all.
        const QRect parts[] = {{},
                               {213, 0, 7, image.height()},
                               {1, 3, 5, 7},
                               {0, 65, image.width(), 70},
                               image.rect()};
        for (const QRect& part : parts) {
          QImage bands = white.copy();
          {
            QPainter p(&bands);
            vzr::gui::drawInStrips(p, image, part);
          }
          QImage expected = white.copy();
          const QRect inside = part.isEmpty() ? image.rect() : part;
          for (int y = inside.top(); y <= inside.bottom(); ++y)
            std::memcpy(expected.scanLine(y) + inside.left() * 4,
                        whole.constScanLine(y) + inside.left() * 4,
                        static_cast<std::size_t>(inside.width()) * 4);
          const QString diff = byteDifference(bands, expected);
          QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("at %1, %2,%3 %4x%5: ")
                                                  .arg(dpr)
                                                  .arg(part.x())
                                                  .arg(part.y())
                                                  .arg(part.width())
                                                  .arg(part.height()) +
                                              diff));
        }
      }
    }
  }
};

QTEST_MAIN(PlotPixelsTest)
#include "plot_pixels_test.moc"
