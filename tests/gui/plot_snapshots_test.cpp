// The plots' picture of a run: taken at once, encoded and written later,
// the two plots stacked at their pixel size.
#include "support/fakes.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/plot_snapshots.h"
#include "gui/qt_canvas.h"

namespace {

using vzr::gui::QtCanvas;

// The later checks compare exact colours, so each canvas is filled with one flat opaque colour.
const vzr::Rgb kRed{255, 0, 0};
const vzr::Rgb kGreen{0, 200, 0};
const vzr::Rgb kBlue{0, 0, 255};

}  // namespace

class PlotSnapshotsTest : public QObject {
  Q_OBJECT

 private slots:
  // At 1.0 the expected picture is 320 x 317 pixels, at 2.0 it is 640 x 634.
  void thePictureIsBothPlotsAsTakenAtTheirPixelSize_data() {
    QTest::addColumn<double>("dpr");
    QTest::newRow("96 dpi") << 1.0;
    QTest::newRow("double density") << 2.0;
  }
  void thePictureIsBothPlotsAsTakenAtTheirPixelSize() {
    QFETCH(double, dpr);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The sizes the window gives the plots at 96 dpi.
    QtCanvas thick(2370, QSize(320, 158), dpr);
    QtCanvas rate(2385, QSize(320, 159), dpr);
    thick.fillRect(0, 0, 4800, 2370, kRed);
    rate.fillRect(0, 0, 4800, 2385, kGreen);
    vzr::gui::QtPlotSnapshots snapshots(thick, rate);
    // take() fixes the pixels and returns the job that encodes and writes them. The job is called
    // only after both canvases are repainted, so a job that read the live canvases would save
    // blue.
    const auto job = snapshots.take();
    // Drawn after the stop: not in the picture.
    thick.fillRect(0, 0, 4800, 2370, kBlue);
    // Only the left half (2400 of 4800 units) turns blue, which still covers the probe at the left
    // edge of the lower plot.
    rate.fillRect(0, 0, 2400, 2385, kBlue);

    const std::string path = dir.filePath("run.png").toStdString();
    const vzr::Status st = job(path);
    QVERIFY2(st.ok(), st.ok() ? "" : st.failure().message.c_str());
    QImage png;
    QVERIFY(png.load(QString::fromStdString(path), "PNG"));
    const int w = static_cast<int>(320 * dpr);
    const int h1 = static_cast<int>(158 * dpr);
    const int h2 = static_cast<int>(159 * dpr);
    QCOMPARE(png.size(), QSize(w, h1 + h2));
    QCOMPARE(png.size(),
             QSize(thick.image().width(), thick.image().height() + rate.image().height()));
    const struct {
      int x, y;
      QColor colour;
    } probes[] = {{0, 0, QColor(255, 0, 0)},
                  {w - 1, h1 - 1, QColor(255, 0, 0)},
                  {0, h1, QColor(0, 200, 0)},
                  {w - 1, h1 + h2 - 1, QColor(0, 200, 0)}};
    // The probes sit on both sides of the seam: at 1.0 row 157 must be red and row 158 green, so
    // swapped, overlapping or spaced plots fail.
    for (const auto& p : probes) QCOMPARE(png.pixelColor(p.x, p.y), p.colour);
    // Nothing but the picture is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"run.png"});
  }

  void aPictureThatCannotBeWrittenLeavesNoFile() {
    QTemporaryDir dir;
    QtCanvas thick(2370, QSize(320, 158));
    QtCanvas rate(2385, QSize(320, 159));
    vzr::gui::QtPlotSnapshots snapshots(thick, rate);
    // The folder "missing" does not exist. The job must report that in its status and not create
    // the folder, which the entry list below would show.
    const vzr::Status st = snapshots.take()(dir.filePath("missing/run.png").toStdString());
    QVERIFY(!st.ok());
    QVERIFY(st.failure().message.find("missing/run.png") != std::string::npos);
    QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
  }
};

QTEST_MAIN(PlotSnapshotsTest)
#include "plot_snapshots_test.moc"
