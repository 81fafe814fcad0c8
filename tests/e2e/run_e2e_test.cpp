// A measured layer end to end: the program (Qt serial link on a
// pseudo-terminal, the real event loop and clock, the core and the view)
// against the simulated monitor depositing at a known rate. The run button is
// clicked, twenty seconds pass, and the logged thickness and the shown rate are
// compared with what the crystal model deposited.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "gui/application.h"
#include "link/frame.h"
#include "run/run_control.h"
#include "run/run_tick.h"
#include "sim/crystal.h"
#include "sim/pty_monitor.h"
#include "support/stale_box_closer.h"

using vzr::gui::Application;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr double kRate = 2.5;  // Å/s

// One frame as the program handled it.
struct Seen {
  SteadyClock::time_point at;  // after the core had handled it
  std::int32_t samples;        // TAKT_GO then
};

}  // namespace

class RunEndToEndTest : public QObject {
  Q_OBJECT

  // No test waits forever under a box the program shows on a loaded machine.
  vzr::test::StaleBoxCloser staleBoxes_;

  // The simulated monitor depositing at kRate, its link in `dir`.
  static vzr::sim::MonitorOptions monitorOptions(const QTemporaryDir& dir) {
    vzr::sim::MonitorOptions o;
    o.crystal.rate = kRate;
    o.link = dir.filePath("monitor").toStdString();
    return o;
  }
  static std::unique_ptr<vzr::sim::PtyMonitor> startedMonitor(const vzr::sim::MonitorOptions& o) {
    auto made = vzr::sim::PtyMonitor::create(o);
    if (!made.ok()) return nullptr;
    auto mon = std::move(made).value();
    mon->start();
    return mon;
  }

 private slots:
  void aTwentySecondRunFollowsTheDeposition() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const vzr::sim::MonitorOptions o = monitorOptions(dir);
    auto mon = startedMonitor(o);
    QVERIFY(mon);

    vzr::CommandLine cl;
    cl.ports[1] = mon->devicePath();
    cl.dataDir = dir.path().toStdString();
    Application app(cl, cl.dataDir);
    QVERIFY(app.start().ok());
    vzr::ProgramState& s = app.state();
    QCOMPARE(s.KCAL, o.crystal.kcal);

    // The layer as the simulated crystal deposits it.
    s.program.LAYER_COUNT = s.program.NLAYER = 1;
    s.program.CUR_LAYER = 1;
    vzr::LayerRecord& layer = s.program.layer(1);
    layer.THRESHOLD = 1000;
    layer.DENSITY = o.crystal.density;
    layer.KGF = o.crystal.kgf;
    app.core().showTab();
    app.view().render();

    std::vector<Seen> seen;
    app.link().setFrameObserver([&] { seen.push_back({SteadyClock::now(), s.TAKT_GO}); });
    QTRY_COMPARE_WITH_TIMEOUT(s.GENERATION, vzr::kTrue, 2000);
    QTest::qWait(300);

    auto* button = qobject_cast<QPushButton*>(app.view().widget("Command1"));
    const std::size_t reference = seen.size() - 1;  // the frame FREQ_REF comes from
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(s.RUNNING, 1);
    QTest::qWait(20000);
    const QString shownRate = qobject_cast<QLabel*>(app.view().widget("labdeprate"))->text();
    const std::size_t lastFrame = seen.size() - 1;
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(s.RUNNING, 0);
    app.link().setFrameObserver({});

    // Each frame answers the last request before it; the model deposits from
    // the moment the monitor was made, and answers with the thickness at the
    // moment the request came in.
    const auto requests = mon->requestTimes();
    const SteadyClock::time_point created =
        SteadyClock::now() - std::chrono::duration_cast<SteadyClock::duration>(
                                 std::chrono::duration<double>(mon->elapsedSeconds()));
    const auto depositedAt = [&](const Seen& f) {
      const auto it = std::upper_bound(requests.begin(), requests.end(), f.at);
      return kRate * std::chrono::duration<double>(*std::prev(it) - created).count();
    };
    QVERIFY(!requests.empty() && requests.front() < seen[reference].at);

    // One count of the monitor near 6 MHz, in Å: the resolution of any thickness.
    const std::uint32_t count = vzr::countForFrequency(o.crystal.startHz);
    const double resolution =
        vzr::thicknessFrom({vzr::frequencyFromCount(count), vzr::frequencyFromCount(count + 1),
                            o.crystal.density, o.crystal.kgf, s.KCAL});
    QVERIFY2(resolution > 0.3 && resolution < 0.5, qPrintable(QString::number(resolution)));

    using Frames = std::vector<Seen>::const_iterator;
    const auto secondsBetween = [](Frames from, Frames to) {
      return std::chrono::duration<double>(to->at - from->at).count();
    };
    const auto rateOver = [&](Frames from, Frames to) {
      return (depositedAt(*to) - depositedAt(*from)) / secondsBetween(from, to);
    };
    // A count at either end, and the program's millisecond at either end.
    const auto rateTolerance = [&](Frames from, Frames to, double rate) {
      const double span = secondsBetween(from, to);
      return resolution / span + rate * 0.002 / span + 1e-3;
    };

    // One sample a second: 20 s of run time hold 20 or 21 samples (the first at once).
    const std::int64_t elapsed = vzr::wholeSeconds(s.T_ACCUM);
    QVERIFY2(elapsed >= 19 && elapsed <= 21, qPrintable(QString::number(elapsed)));
    QVERIFY2(std::abs(s.TAKT_GO - (elapsed + 1)) <= 1, qPrintable(QString::number(s.TAKT_GO)));

    // Sample i holds the thickness of the last frame before its tick, whole
    // Å: within one count and the rounding of what was deposited since the
    // reference frame. Its rate is the growth over the last four frames per
    // second of the time they span, as the program saw them arrive (to its
    // clock's millisecond).
    const double start = depositedAt(seen[reference]);
    for (std::int32_t i = 1; i <= s.TAKT_GO; ++i) {
      const auto frame = std::find_if(seen.begin() + std::ptrdiff_t(reference), seen.end(),
                                      [i](const Seen& f) { return f.samples >= i; });
      // A sample taken after the run's last frame follows that frame.
      const auto before = std::prev(frame);
      const double deposited = depositedAt(*before) - start;
      const double logged = s.THICK_LOG[std::size_t(i)];
      QVERIFY2(
          std::abs(logged - deposited) <= 0.5 + resolution + 1e-3,
          qPrintable(
              QString("sample %1: logged %2, deposited %3").arg(i).arg(logged).arg(deposited)));
      if (before - seen.begin() < std::ptrdiff_t(reference) + 5) continue;  // history from the run
      const double expected = rateOver(before - 4, before);
      const double rate = s.RATE_LOG[std::size_t(i)];
      QVERIFY2(
          std::abs(rate - expected) <= rateTolerance(before - 4, before, expected),
          qPrintable(QString("sample %1: rate %2, expected %3").arg(i).arg(rate).arg(expected)));
    }
    // The rate display shows the last frame's rate with one decimal.
    const auto last = seen.begin() + std::ptrdiff_t(lastFrame);
    const double expected = rateOver(last - 4, last);
    QVERIFY2(
        std::abs(shownRate.toDouble() - expected) <= rateTolerance(last - 4, last, expected) + 0.05,
        qPrintable(shownRate));
    QCOMPARE(shownRate.size(), 4);

    // Both traces were drawn in their colours (points, connectors) in the lower half.
    for (int pic : {0, 1}) {
      const QImage image = app.view().plot(pic)->canvas().image().copy();
      bool trace = false;
      for (int y = image.height() / 2; y < image.height() && !trace; ++y)
        for (int x = 0; x < image.width() && !trace; ++x)
          trace = QColor(image.pixel(x, y)) == QColor(255, 255, 0) ||
                  QColor(image.pixel(x, y)) == QColor(250, 250, 0);
      QVERIFY2(trace, pic == 0 ? "thickness plot" : "rate plot");
    }
  }

  // An operator's ordinary commands in the middle of a run: a load, a layer
  // removed from the menu bar, the running layer's threshold typed to 0 and
  // then Stop. The run stays on its layer and stops at the button.
  void commandsDuringARunLeaveItOnItsLayer() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const vzr::sim::MonitorOptions o = monitorOptions(dir);
    auto mon = startedMonitor(o);
    QVERIFY(mon);
    const QString logDir = dir.filePath("runs");
    QVERIFY(QDir().mkpath(logDir));

    vzr::CommandLine cl;
    cl.ports[1] = mon->devicePath();
    cl.dataDir = dir.path().toStdString();
    cl.extras.runLogDir = logDir.toStdString();
    Application app(cl, cl.dataDir);
    QVERIFY(app.start().ok());
    vzr::ProgramState& s = app.state();
    s.program.LAYER_COUNT = s.program.NLAYER = 10;
    for (int k = 1; k <= 10; ++k) {
      vzr::LayerRecord& layer = s.program.layer(k);
      layer.THRESHOLD = 1000;
      layer.DENSITY = o.crystal.density * float(k);
      layer.KGF = o.crystal.kgf;
      layer.MATERIAL = "L" + std::to_string(k);
    }
    app.core().showTab();
    app.view().render();
    QTRY_COMPARE_WITH_TIMEOUT(s.GENERATION, vzr::kTrue, 2000);

    QTest::mouseClick(app.view().widget("Labeln", 3), Qt::LeftButton);
    QCOMPARE(s.program.CUR_LAYER, 3);
    auto* button = qobject_cast<QPushButton*>(app.view().widget("Command1"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(s.RUNNING, 1);
    QTest::qWait(1500);

    // Whatever comes up modal is answered: a file dialog cancelled, a
    // message box closed with its text noted.
    QStringList told;
    int fileDialogs = 0;
    const auto answerModal = [&] {
      QTimer::singleShot(50, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
          told << box->text();
          box->accept();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
          ++fileDialogs;
          dialog->reject();
        }
      });
    };
    answerModal();
    app.view().menuAction("Load")->trigger();
    answerModal();
    app.view().menuAction("dellayer")->trigger();
    QCOMPARE(fileDialogs, 0);
    QCOMPARE(told.size(), 2);
    for (const QString& text : told) QCOMPARE(text, QString::fromUtf8(vzr::kRunActiveText.data()));
    QCOMPARE(s.RUNNING, 1);
    QCOMPARE(s.program.CUR_LAYER, 3);
    QCOMPARE(s.program.LAYER_COUNT, 10);
    QTest::qWait(1000);

    auto* threshold = qobject_cast<QLineEdit*>(app.view().widget("tabporthic", 3));
    threshold->setFocus();
    threshold->selectAll();
    QTest::keyClicks(threshold, "0");
    QCOMPARE(s.program.layer(3).THRESHOLD, 1000);  // not while it is typed
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(s.program.layer(3).THRESHOLD, 0);  // taken as the button took the focus
    QCOMPARE(s.RUNNING, 0);
    QCOMPARE(told.size(), 2);

    // Every second of the run's log belongs to layer 3.
    QStringList files;
    QTRY_VERIFY_WITH_TIMEOUT(
        (files = QDir(logDir).entryList({"*_layer*.csv"}, QDir::Files)).size() == 1, 3000);
    QFile log(QDir(logDir).filePath(files.first()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
    QVERIFY2(lines.size() >= 3, qPrintable(QString::number(lines.size())));
    const QList<QByteArray> header = lines.first().trimmed().split(',');
    const auto column = header.indexOf("layer");
    QVERIFY(column >= 0);
    for (qsizetype i = 1; i < lines.size(); ++i)
      QCOMPARE(lines[i].trimmed().split(',').value(column), QByteArray("3"));
  }
};

QTEST_MAIN(RunEndToEndTest)
#include "run_e2e_test.moc"
