// Run log files and their replay end to end: the program (Qt serial link,
// event loop, real clock, core) measures a layer against the simulated
// monitor with --run-log; the file it wrote is then played back by the
// simulated monitor, in the process and as vzr-sim, and the program reads the
// logged frequencies again.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "base/rounding.h"
#include "gui/application.h"
#include "io/file_io.h"
#include "link/frame.h"
#include "runlog/run_log_format.h"
#include "sim/crystal.h"
#include "sim/pty_monitor.h"
#include "sim/replay.h"
#include "support/stale_box_closer.h"

using vzr::gui::Application;
using SteadyClock = std::chrono::steady_clock;

namespace {

struct Line {
  std::vector<QString> fields;
};

std::vector<Line> linesOf(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  std::vector<Line> out;
  for (const QByteArray& raw : f.readAll().split('\n')) {
    if (raw.isEmpty()) continue;
    out.push_back({});
    for (const QByteArray& field : raw.trimmed().split(',')) out.back().fields.push_back(field);
  }
  return out;
}

}  // namespace

class RunLogEndToEndTest : public QObject {
  Q_OBJECT

  // No test waits forever under a box the program shows on a loaded machine.
  vzr::test::StaleBoxCloser staleBoxes_;

  QTemporaryDir dir_;
  QString logged_;  // the file of the measured run

  std::unique_ptr<Application> programOn(const std::string& device, const QString& runLog = {}) {
    vzr::CommandLine cl;
    cl.ports[1] = device;
    cl.dataDir = dir_.path().toStdString();
    if (!runLog.isEmpty()) cl.extras.runLogDir = runLog.toStdString();
    auto app = std::make_unique<Application>(cl, cl.dataDir);
    if (!app->start().ok()) return nullptr;
    vzr::ProgramState& s = app->state();
    s.program.LAYER_COUNT = s.program.NLAYER = 1;
    s.program.CUR_LAYER = 1;
    vzr::LayerRecord& layer = s.program.layer(1);
    layer.THRESHOLD = 2000;
    layer.MATERIAL = "TiO2/ZrO2";
    layer.DENSITY = 1.0F;
    layer.KGF = 100.0F;
    app->core().showTab();
    return app;
  }

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  void aRunIsLoggedSecondBySecond() {
    vzr::sim::MonitorOptions o;
    o.crystal.rate = 5.0;
    o.link = dir_.filePath("monitor").toStdString();
    auto mon = std::move(vzr::sim::PtyMonitor::create(o)).value();
    mon->start();
    const QString logs = dir_.filePath("logs");
    auto app = programOn(mon->devicePath(), logs);
    QVERIFY(app);
    vzr::ProgramState& s = app->state();
    QTRY_COMPARE_WITH_TIMEOUT(s.GENERATION, vzr::kTrue, 2000);
    app->core().runButtonClicked();
    QCOMPARE(s.RUNNING, 1);
    QTest::qWait(4500);
    app->core().runButtonClicked();
    app->core().runLog()->flush();
    const vzr::RunLogWriter::Stats st = app->core().runLog()->stats();

    const QStringList files = QDir(logs).entryList({"*_layer*.csv"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY2(
        QRegularExpression("^\\d{8}T\\d{6}Z_layer001_TiO2_ZrO2\\.csv$").match(files[0]).hasMatch(),
        qPrintable(files[0]));
    logged_ = QDir(logs).filePath(files[0]);

    const auto lines = linesOf(logged_);
    QCOMPARE(lines.front().fields.size(), std::size_t{9});
    QCOMPARE(lines.front().fields[1], QString("elapsed_s"));
    QCOMPARE(lines.front().fields[7], QString("oscillating"));
    QCOMPARE(lines.front().fields[8], QString("frame_age_ms"));
    const std::size_t seconds = lines.size() - 1;
    QCOMPARE(std::int64_t(seconds), std::int64_t(s.TAKT_GO));
    QCOMPARE(st.linesWritten, std::uint64_t(seconds + 1));
    QCOMPARE(QFileInfo(logged_).size(), qint64(st.bytesWritten));
    const double startHz = vzr::frequencyFromCount(vzr::countForFrequency(o.crystal.startHz));
    for (std::size_t i = 1; i <= seconds; ++i) {
      const Line& l = lines[i];
      QCOMPARE(l.fields.size(), std::size_t{9});
      // The monitor answered every poll: the crystal oscillated and the last
      // frame is younger than the watchdog's 2 s.
      QCOMPARE(l.fields[7], QString("1"));
      bool aged = false;
      const int ageMs = l.fields[8].toInt(&aged);
      QVERIFY2(aged && ageMs >= 0 && ageMs < 2000,
               qPrintable(QString("second %1: frame age \"%2\"").arg(i).arg(l.fields[8])));
      // Whole seconds of run time: the first tick may already be in the
      // next second of the clock.
      const qint64 elapsed = l.fields[1].toLongLong();
      QVERIFY(i == 1 ? elapsed <= 1 : elapsed > lines[i - 1].fields[1].toLongLong());
      QCOMPARE(l.fields[2], QString("1"));
      QCOMPARE(l.fields[3], QString("TiO2/ZrO2"));
      // The same second as the log in memory: its thickness rounds to the
      // logged whole Å, its rate is the logged rate.
      const double thickness = l.fields[5].toDouble();
      QVERIFY2(std::abs(thickness - s.THICK_LOG[i]) <= 0.55,
               qPrintable(
                   QString("second %1: %2 against %3").arg(i).arg(thickness).arg(s.THICK_LOG[i])));
      QVERIFY(std::abs(l.fields[6].toDouble() - double(s.RATE_LOG[i])) <= 0.005 + 1e-6);
      const double hz = l.fields[4].toDouble();
      // At most the frequency of the count the crystal starts at (the nearest
      // count to 6 MHz lies 0.06 Hz above it), to two decimals.
      QVERIFY2(hz <= startHz + 0.005 && hz > 5990000.0, qPrintable(l.fields[4]));
      // The crystal only loses frequency (two seconds may hold the same
      // frame when the machine is busy).
      if (i > 1) QVERIFY(hz <= lines[i - 1].fields[4].toDouble());
    }
    QVERIFY(lines.back().fields[4].toDouble() < lines[1].fields[4].toDouble());
    // Local time with its offset, e.g. 2026-03-14T11:15:00+01:00.
    QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$")
                 .match(lines[1].fields[0])
                 .hasMatch(),
             qPrintable(lines[1].fields[0]));
  }

  void aSilentMonitorIsMarkedInTheLog() {
    vzr::sim::MonitorOptions o;
    o.crystal.rate = 5.0;
    o.link = dir_.filePath("silent-monitor").toStdString();
    auto mon = std::move(vzr::sim::PtyMonitor::create(o)).value();
    mon->start();
    const QString logs = dir_.filePath("silent-logs");
    auto app = programOn(mon->devicePath(), logs);
    QVERIFY(app);
    vzr::ProgramState& s = app->state();
    QTRY_COMPARE_WITH_TIMEOUT(s.GENERATION, vzr::kTrue, 2000);
    app->core().runButtonClicked();
    QTest::qWait(1500);
    mon->setSilent(true);
    QTRY_COMPARE_WITH_TIMEOUT(s.GENERATION, vzr::kFalse, 3000);
    QTest::qWait(1200);
    mon->setSilent(false);
    QTRY_COMPARE_WITH_TIMEOUT(s.GENERATION, vzr::kTrue, 2000);
    QTest::qWait(1500);
    app->core().runButtonClicked();
    app->core().runLog()->flush();

    const QStringList files = QDir(logs).entryList({"*_layer*.csv"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const auto lines = linesOf(QDir(logs).filePath(files[0]));
    QVERIFY(lines.size() > 5);
    // Seconds: answered (1, young frame), silent (the frame ages by the
    // second; 0 once the watchdog has given up on it), answered again.
    enum Phase { kAnswered, kSilent, kBack } phase = kAnswered;
    int previousAge = -1;
    int silentUnmarked = 0;
    int silentMarked = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const Line& l = lines[i];
      QCOMPARE(l.fields.size(), std::size_t{9});
      bool aged = false;
      const int age = l.fields[8].toInt(&aged);
      QVERIFY(aged);
      const bool oscillating = l.fields[7] == "1";
      const QString where = QString("second %1: %2 %3 ms").arg(i).arg(l.fields[7]).arg(age);
      if (phase == kAnswered && age >= 800) phase = kSilent;
      if (phase == kSilent && age < previousAge) phase = kBack;
      if (phase == kSilent) {
        // Each second the same frame is older by about that second.
        if (previousAge >= 0)
          QVERIFY2(age > previousAge + 500 && age < previousAge + 1500, qPrintable(where));
        // The flag goes only when the watchdog's 2 s have passed (within the
        // milliseconds the clock is read in).
        QVERIFY2(oscillating || age >= 1990, qPrintable(where));
        ++(oscillating ? silentUnmarked : silentMarked);
      } else {
        QVERIFY2(oscillating && age < 800, qPrintable(where));
      }
      previousAge = age;
    }
    QVERIFY(phase == kBack);
    QVERIFY(silentUnmarked >= 1);
    QVERIFY(silentMarked >= 1);
  }

  void theLogPlaysBackAsTheMonitorsFrames() {
    QVERIFY(!logged_.isEmpty());
    const auto bytes = vzr::readFileBytes(logged_.toStdString());
    QVERIFY(bytes.ok());
    auto points = vzr::readRunLog(*bytes);
    QVERIFY(points.ok());
    const std::vector<vzr::RunLogPoint> logged = *points;
    auto replay = std::make_shared<const vzr::sim::Replay>(logged, 0.0);

    vzr::sim::MonitorOptions o;
    o.replay = replay;
    o.link = dir_.filePath("replay").toStdString();
    auto mon = std::move(vzr::sim::PtyMonitor::create(o)).value();
    mon->start();
    auto app = programOn(mon->devicePath());
    QVERIFY(app);
    struct Seen {
      SteadyClock::time_point at;
      double hz;
    };
    std::vector<Seen> seen;
    app->link().setFrameObserver([&] { seen.push_back({SteadyClock::now(), app->state().FREQ}); });
    QTest::qWait(int(1000 * replay->lengthSeconds()) + 1500);
    app->link().setFrameObserver({});

    // Each frame answers the last request before it with the frequency the
    // log had at that moment of the replay.
    const auto requests = mon->requestTimes();
    const SteadyClock::time_point created =
        SteadyClock::now() - std::chrono::duration_cast<SteadyClock::duration>(
                                 std::chrono::duration<double>(mon->elapsedSeconds()));
    QVERIFY(seen.size() > 20);
    int checked = 0;
    for (const Seen& f : seen) {
      const auto it = std::upper_bound(requests.begin(), requests.end(), f.at);
      if (it == requests.begin()) continue;
      const double at = std::chrono::duration<double>(*std::prev(it) - created).count();
      const std::uint32_t count = vzr::countForFrequency(replay->frequencyAt(at));
      const double lo = vzr::frequencyFromCount(count + 1);
      const double hi = vzr::frequencyFromCount(count == 0 ? 0 : count - 1);
      QVERIFY2(f.hz >= lo && f.hz <= hi, qPrintable(QString("at %1 s: %2 Hz, the log had %3")
                                                        .arg(at)
                                                        .arg(f.hz, 0, 'f', 2)
                                                        .arg(replay->frequencyAt(at), 0, 'f', 2)));
      ++checked;
    }
    QVERIFY(checked > 20);
    // After the end the last logged frequency stays.
    QVERIFY(std::abs(seen.back().hz - logged.back().frequencyHz) < 0.5);
  }

  void vzrSimReplaysAFileAndRefusesOneItCannotRead() {
    QVERIFY(!logged_.isEmpty());
    QProcess sim;
    const QString link = dir_.filePath("vzr-sim-replay");
    sim.setProgram(VZR_SIM_PATH);
    sim.setArguments({"--replay", logged_, "--replay-delay", "1", "--link", link});
    sim.start();
    QVERIFY(sim.waitForStarted());
    QVERIFY(sim.waitForReadyRead(5000));
    QCOMPARE(QString(sim.readLine()).trimmed(), link);
    auto app = programOn(link.toStdString());
    QVERIFY(app);
    const auto points = vzr::readRunLog(*vzr::readFileBytes(logged_.toStdString()));
    QVERIFY(points.ok());
    // The lead-in holds the first logged frequency, then it falls to the last.
    QTRY_VERIFY_WITH_TIMEOUT(app->state().FREQ != 0.0, 3000);
    QVERIFY(std::abs(app->state().FREQ - points->front().frequencyHz) < 0.5);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(app->state().FREQ - points->back().frequencyHz) < 0.5, 15000);
    app.reset();
    sim.terminate();
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitCode(), 0);

    QFile junk(dir_.filePath("junk.csv"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("elapsed_s,frequency_hz\n1,6000000\nx,5999999\n");
    junk.close();
    QProcess bad;
    bad.start(VZR_SIM_PATH, {"--replay", junk.fileName()});
    QVERIFY(bad.waitForFinished(5000));
    QCOMPARE(bad.exitCode(), 2);
    QVERIFY2(bad.readAllStandardError().contains(
                 "junk.csv: line 3: elapsed seconds and frequency are not both numbers"),
             "the message names the file and the line");
  }
};

QTEST_MAIN(RunLogEndToEndTest)
#include "runlog_e2e_test.moc"
