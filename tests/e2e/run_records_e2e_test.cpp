// The run summary end to end: the program (Qt serial link, event loop, real
// clock, core) measures against the simulated monitor with --run-log; the
// summary is read back by Python's csv module, a program killed during a
// run has its run summarised by the next start from what it logged, and a
// hundred kills at random moments of start-up, runs and stops leave every
// run recorded exactly once.
#include <signal.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "gui/application.h"
#include "records/run_summary.h"
#include "sim/pty_monitor.h"
#include "support/csv_rows.h"
#include "support/question_answerer.h"
#include "support/stale_box_closer.h"

using vzr::gui::Application;

namespace {

constexpr const char* kChildFlag = "--measure-until-killed";
constexpr const char* kCyclingChildFlag = "--cycle-until-killed";
// A killed child lives at most this long: its start-up, and runs and stops
// of up to about a second each.
constexpr int kMostLifeMs = 2500;
// A kill aimed at a stop comes this long after it at most: the stop's line,
// the marker's removal and the picture are written meanwhile.
constexpr int kMostAfterStopMs = 25;

QByteArray bytesOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::unique_ptr<vzr::sim::PtyMonitor> monitor(const QString& link) {
  vzr::sim::MonitorOptions o;
  // At 5 Å/s even a run of 1.5 seconds deposits about 7.5 Å, enough for the frequency to fall
  // measurably.
  o.crystal.rate = 5.0;
  o.link = link.toStdString();
  auto mon = std::move(vzr::sim::PtyMonitor::create(o)).value();
  mon->start();
  return mon;
}

// The program on the monitor's line with --run-log LOGS and one layer defined.
std::unique_ptr<Application> programOn(const std::string& device, const QString& dataDir,
                                       const QString& logs) {
  vzr::CommandLine cl;
  cl.ports[1] = device;
  cl.dataDir = dataDir.toStdString();
  cl.extras.runLogDir = logs.toStdString();
  auto app = std::make_unique<Application>(cl, cl.dataDir);
  // Null means the start failed: the child then exits with 3, and a test stops at its QVERIFY.
  if (!app->start().ok()) return nullptr;
  vzr::ProgramState& s = app->state();
  s.program.LAYER_COUNT = s.program.NLAYER = 1;
  s.program.CUR_LAYER = 1;
  vzr::LayerRecord& layer = s.program.layer(1);
  // Far out of reach of these runs: at 5 Å/s, five seconds deposit only about 25 Å.
  layer.THRESHOLD = 2000;
  // The comma and the quotes make the name valid in CSV only when it is quoted and its inner
  // quotes are doubled, which the Python reader then has to undo.
  layer.MATERIAL = "Ta2O5, \"B\"";
  // As a float this is slightly below 8.2 (about 8.1999998), so the text "8.2" expected later also
  // checks how the number is written.
  layer.DENSITY = 8.2F;
  layer.ZFACTOR = 0.3F;
  layer.KGF = 100.0F;
  app->core().showTab();
  return app;
}

// The child: starts a run and measures until it is killed.
int measureUntilKilled(int argc, char** argv) {
  // QApplication takes its own "-platform offscreen" out of argv; those arguments come after the
  // folder, so argv[2] still holds it.
  QApplication qt(argc, argv);
  const QString dir = QString::fromLocal8Bit(argv[2]);
  auto mon = monitor(QDir(dir).filePath("child-monitor"));
  auto app = programOn(mon->devicePath(), dir, QDir(dir).filePath("logs"));
  if (!app) return 3;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // The button both starts and stops a run, so it is pressed only after GENERATION is kTrue and
    // never while RUNNING is 1; a later tick would otherwise end the run.
    if (app->state().GENERATION != vzr::kTrue || app->state().RUNNING == 1) return;
    app->core().runButtonClicked();
    std::printf("running\n");
    // Standard output is a pipe here and therefore buffered; without the flush the parent would
    // wait in vain for its line.
    std::fflush(stdout);
  });
  poll.start(50);
  return qt.exec();
}

// The child of the kill loop: on its own simulated monitor, with the data
// and run log folders under DIR, it starts and stops runs of random lengths
// (from SEED) until it is killed; the offer at start-up after a kill during
// a run is answered "Нет".
int cycleUntilKilled(int argc, char** argv) {
  QApplication qt(argc, argv);
  const QString dir = QString::fromLocal8Bit(argv[2]);
  std::mt19937 rng(static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)));
  vzr::test::QuestionAnswerer no(false);
  vzr::CommandLine cl;
  cl.simulate = true;
  cl.dataDir = QDir(dir).filePath("data").toStdString();
  cl.extras.runLogDir = QDir(dir).filePath("logs").toStdString();
  QDir().mkpath(QString::fromStdString(cl.dataDir));
  Application app(cl, cl.dataDir);
  if (!app.start().ok()) return 3;
  vzr::ProgramState& s = app.state();
  s.program.LAYER_COUNT = s.program.NLAYER = 1;
  s.program.CUR_LAYER = 1;
  vzr::LayerRecord& layer = s.program.layer(1);
  layer.THRESHOLD = 30000;
  layer.MATERIAL = "=Ta2O5, \"B\"";
  layer.DENSITY = 8.2F;
  layer.ZFACTOR = 0.3F;
  layer.KGF = 100.0F;
  app.core().showTab();
  QTimer step;
  step.setSingleShot(true);
  QObject::connect(&step, &QTimer::timeout, [&] {
    if (s.GENERATION != vzr::kTrue) return step.start(20);
    app.core().runButtonClicked();
    const bool running = s.RUNNING == 1;
    if (!running) {
      // The parent may kill while this stop's records are being written.
      std::printf("stopped\n");
      std::fflush(stdout);
    }
    step.start(std::uniform_int_distribution<int>(running ? 50 : 0, running ? 1200 : 250)(rng));
  });
  step.start(0);
  return qt.exec();
}

int fromEnvironment(const char* name, int otherwise) {
  const QByteArray v = qgetenv(name);
  bool ok = false;
  const int n = v.toInt(&ok);
  return ok && n > 0 ? n : otherwise;
}

}  // namespace

class RunRecordsEndToEndTest : public QObject {
  Q_OBJECT

  vzr::test::StaleBoxCloser staleBoxes_;
  // Both tests share this folder but log into separate subfolders, so the runs.csv of one cannot
  // show up in the other.
  QTemporaryDir dir_;

  static QJsonArray readByPython(const QString& path) { return vzr::test::csvRowsByPython(path); }

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  void aRealRunIsSummarisedInPlainCsv() {
    const QString logs = dir_.filePath("logs-real");
    auto mon = monitor(dir_.filePath("monitor"));
    // A data folder of its own: the layer it starts is not offered to the
    // child of the next case.
    const QString data = dir_.filePath("data-real");
    QVERIFY(QDir().mkpath(data));
    auto app = programOn(mon->devicePath(), data, logs);
    QVERIFY(app);
    vzr::ProgramState& s = app->state();
    QTRY_COMPARE_WITH_TIMEOUT(s.GENERATION, vzr::kTrue, 2000);
    app->core().runButtonClicked();
    QTest::qWait(3500);
    app->core().runButtonClicked();  // a stop by the button
    const double thickness = s.THICKNESS;
    app->core().runButtonClicked();
    QTest::qWait(1500);
    QVERIFY(app->core().exit().ok());  // a stop by the exit

    const QJsonArray rows = readByPython(QDir(logs).filePath("runs.csv"));
    QCOMPARE(rows.size(), 2);
    const QStringList reasons{"button", "exit"};
    for (qsizetype i = 0; i < rows.size(); ++i) {
      const QJsonObject r = rows[i].toObject();
      QCOMPARE(r.size(), 28);
      QVERIFY(QRegularExpression("^[0-9a-f]{16}$").match(r["run_id"].toString()).hasMatch());
      QCOMPARE(r["event"].toString(), QString("stop"));
      QCOMPARE(r["stop_reason"].toString(), reasons[i]);
      QCOMPARE(r["material"].toString(), QString("Ta2O5, \"B\""));
      QCOMPARE(r["density_g_cm3"].toString(), QString("8.2"));
      QCOMPARE(r["threshold_a"].toString(), QString("2000"));
      bool ok = false;
      const double rate = r["rate_mean_a_per_s"].toString().toDouble(&ok);
      QVERIFY2(ok && rate > 0.1, qPrintable(r["rate_mean_a_per_s"].toString()));
      QVERIFY(r["rate_min_a_per_s"].toString().toDouble() <= rate);
      QVERIFY(r["rate_max_a_per_s"].toString().toDouble() >= rate);
      const double hz0 = r["frequency_start_hz"].toString().toDouble();
      const double hz1 = r["frequency_end_hz"].toString().toDouble();
      QVERIFY2(hz0 > 5990000.0 && hz1 < hz0, qPrintable(QString("%1 %2").arg(hz0).arg(hz1)));
      // Its per-sample file and the plots' picture beside it.
      const QString csv = r["run_log_file"].toString();
      QVERIFY2(QFileInfo(QDir(logs).filePath(csv)).isFile(), qPrintable(csv));
      QString png = csv;
      png.replace(".csv", ".png");
      QImage picture;
      QVERIFY(picture.load(QDir(logs).filePath(png), "PNG"));
      QVERIFY(picture.width() > 100 && picture.height() > 100);
    }
    QVERIFY(rows[0].toObject()["run_id"] != rows[1].toObject()["run_id"]);
    // The second run goes on from the first: one layer, one stored time.
    QCOMPARE(rows[0].toObject()["thickness_end_a"].toString(), QString::number(thickness, 'f', 1));
    QCOMPARE(rows[1].toObject()["thickness_start_a"].toString(),
             rows[0].toObject()["thickness_end_a"].toString());
    QVERIFY(rows[1].toObject()["layer_time_s"].toString().toInt() >
            rows[0].toObject()["layer_time_s"].toString().toInt());
    QCOMPARE(QDir(logs).entryList({"*.open"}, QDir::Files), QStringList{});
  }

  void aStopsFailureIsToldAtOnce() {
    const QString logs = dir_.filePath("logs-failing");
    QVERIFY(QDir().mkpath(logs + "/runs.csv"));  // a folder in the file's place
    auto mon = monitor(dir_.filePath("monitor-failing"));
    const QString data = dir_.filePath("data-failing");
    QVERIFY(QDir().mkpath(data));
    auto app = programOn(mon->devicePath(), data, logs);
    QVERIFY(app);
    QTRY_COMPARE_WITH_TIMEOUT(app->state().GENERATION, vzr::kTrue, 2000);
    app->core().runButtonClicked();
    QTest::qWait(1200);
    app->core().runButtonClicked();
    // The writer's thread hands the telling to the window's thread: the
    // notice stands without another run or a look at the program.
    const auto standing = [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
      return static_cast<QMessageBox*>(nullptr);
    };
    QTRY_VERIFY_WITH_TIMEOUT(standing() != nullptr, 3000);
    QCOMPARE(standing()->windowTitle(),
             QString::fromUtf8(vzr::kRunSummaryFailedTitle.data(),
                               qsizetype(vzr::kRunSummaryFailedTitle.size())));
    standing()->close();
    QVERIFY(app->core().exit().ok());
  }

  void aHundredKillsLeaveEveryRunRecordedOnce() {
    // VZR_KILLS and VZR_KILL_SEED repeat a loop or make a longer one
    // (scripts/kill_loop.sh).
    const int kills = fromEnvironment("VZR_KILLS", 100);
    const auto seed = static_cast<std::uint32_t>(fromEnvironment("VZR_KILL_SEED", 33));
    qInfo("%d kills, seed %u", kills, seed);
    // Four folders at once, each with its own program killed again and again.
    constexpr int kLanes = 4;
    struct Lane {
      QString dir;
      std::mt19937 rng;
      int kills = 0;
      int killed = 0;
      std::unique_ptr<QProcess> child;
      QTimer timer;
    };
    std::vector<std::unique_ptr<Lane>> lanes;
    for (int i = 0; i < kLanes; ++i) {
      auto lane = std::make_unique<Lane>();
      lane->dir = dir_.filePath(QString("kills-%1").arg(i));
      QVERIFY(QDir().mkpath(lane->dir));
      lane->rng.seed(seed * 16 + static_cast<std::uint32_t>(i));
      lane->kills = kills / kLanes + (i < kills % kLanes ? 1 : 0);
      lane->timer.setSingleShot(true);
      lanes.push_back(std::move(lane));
    }
    std::function<void(Lane&)> next = [&](Lane& lane) {
      if (lane.killed == lane.kills) return;
      lane.child = std::make_unique<QProcess>();
      lane.child->setProgram(QCoreApplication::applicationFilePath());
      lane.child->setArguments(
          {kCyclingChildFlag, lane.dir, QString::number(lane.rng()), "-platform", "offscreen"});
      lane.child->setStandardErrorFile(QProcess::nullDevice());
      lane.child->start();
      // Started before the kill is timed: a process id of 0 would be this
      // process's own group.
      if (!lane.child->waitForStarted(10000) || lane.child->processId() <= 0) {
        lane.killed = lane.kills;
        QFAIL("the child did not start");
      }
      // Half the kills at any moment of the child's life (start-up, a run,
      // a stop), half just after a stop.
      const bool atAStop = lane.rng() % 2 == 1;
      const int delay = std::uniform_int_distribution<int>(0, kMostLifeMs)(lane.rng);
      const int afterStop = std::uniform_int_distribution<int>(0, kMostAfterStopMs)(lane.rng);
      QObject::disconnect(&lane.timer, nullptr, nullptr, nullptr);
      QObject::connect(&lane.timer, &QTimer::timeout, [&lane, &next] {
        ::kill(static_cast<pid_t>(lane.child->processId()), SIGKILL);
        lane.child->waitForFinished(10000);
        ++lane.killed;
        next(lane);
      });
      if (atAStop) {
        QObject::connect(lane.child.get(), &QProcess::readyReadStandardOutput, [&lane, afterStop] {
          if (!lane.child->readAllStandardOutput().contains("stopped")) return;
          QObject::disconnect(lane.child.get(), &QProcess::readyReadStandardOutput, nullptr,
                              nullptr);
          lane.timer.start(afterStop);
        });
        // A child that stops nothing in time is killed all the same.
        lane.timer.start(2 * kMostLifeMs);
      } else {
        lane.timer.start(delay);
      }
    };
    for (auto& lane : lanes) next(*lane);
    const auto allKilled = [&] {
      return std::all_of(lanes.begin(), lanes.end(),
                         [](const auto& l) { return l->killed == l->kills; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(allKilled(), 300000);

    for (std::size_t i = 0; i < lanes.size(); ++i) {
      const QString logs = QDir(lanes[i]->dir).filePath("logs");
      {
        // One start more, left to end as it should: it summarises what the
        // last kill cut short.
        vzr::test::QuestionAnswerer no(false);
        vzr::CommandLine cl;
        cl.simulate = true;
        cl.dataDir = QDir(lanes[i]->dir).filePath("data").toStdString();
        cl.extras.runLogDir = logs.toStdString();
        Application app(cl, cl.dataDir);
        QVERIFY(app.start().ok());
        QVERIFY(app.core().runLog()->flushFor(std::chrono::seconds(10)));
        QVERIFY(app.core().exit().ok());
      }
      const QJsonArray rows = readByPython(QDir(logs).filePath("runs.csv"));
      QVERIFY2(!rows.isEmpty(), qPrintable(logs));
      QStringList ids;
      QMap<QString, int> endsOfFile;
      int stopped = 0;
      for (const auto& value : rows) {
        const QJsonObject r = value.toObject();
        const QString event = r["event"].toString();
        QVERIFY2(event == "stop" || event == "recovered", qPrintable(event));
        stopped += event == "stop" ? 1 : 0;
        QVERIFY2(QRegularExpression("^[0-9a-f]{16}$").match(r["run_id"].toString()).hasMatch(),
                 qPrintable(r["run_id"].toString()));
        ids << r["run_id"].toString();
        // A material a spreadsheet would run as a formula is text in the
        // file, once, whether the line came from a stop or through a marker.
        QCOMPARE(r["material"].toString(), QString("'=Ta2O5, \"B\""));
        const QString file = r["run_log_file"].toString();
        if (!file.isEmpty()) {
          QVERIFY2(QFileInfo(QDir(logs).filePath(file)).isFile(), qPrintable(file));
          ++endsOfFile[file];
        }
      }
      QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
      // Each run that left its file has its one line.
      const QStringList files = QDir(logs).entryList({"*_layer*.csv"}, QDir::Files);
      for (const QString& file : files) QVERIFY2(endsOfFile.value(file) == 1, qPrintable(file));
      QCOMPARE(QDir(logs).entryList({"*.open", "*.tmp"}, QDir::Files), QStringList{});
      qInfo("folder %zu: %d kills, %lld runs: %d stopped, %lld recovered", i, lanes[i]->kills,
            static_cast<long long>(rows.size()), stopped,
            static_cast<long long>(rows.size() - stopped));
    }
  }

  void aRunKilledMidwayIsSummarisedAtTheNextStart() {
    const QString logs = dir_.filePath("logs");
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({kChildFlag, dir_.path(), "-platform", "offscreen"});
    child.start();
    QVERIFY(child.waitForStarted());
    QVERIFY2(child.waitForReadyRead(20000), "the child did not start its run");
    QCOMPARE(child.readLine().trimmed(), QByteArray("running"));
    QTest::qWait(3000);
    QStringList files;
    QTRY_VERIFY_WITH_TIMEOUT(
        (files = QDir(logs).entryList({"*_layer*.csv"}, QDir::Files)).size() == 1, 3000);
    QCOMPARE(QDir(logs).entryList({"*.open"}, QDir::Files).size(), 1);
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    const QString csv = QDir(logs).filePath(files[0]);
    const QByteArray logged = bytesOf(csv);
    QVERIFY(logged.count('\n') >= 3);
    QVERIFY(!QFileInfo(QDir(logs).filePath("runs.csv")).exists());

    // The next start, on the same folder. It offers to take the killed run's
    // layer up again; declined, the program starts as before.
    auto mon = monitor(dir_.filePath("monitor-again"));
    vzr::test::QuestionAnswerer no(false);
    auto app = programOn(mon->devicePath(), dir_.path(), logs);
    QVERIFY(app);
    QCOMPARE(no.asked.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(app->core().runSummary()->stats().runsRecovered, std::uint64_t{1},
                              5000);
    const QJsonArray rows = readByPython(QDir(logs).filePath("runs.csv"));
    QCOMPARE(rows.size(), 1);
    const QJsonObject r = rows[0].toObject();
    QCOMPARE(r["event"].toString(), QString("recovered"));
    QCOMPARE(r["run_log_file"].toString(), files[0]);
    QCOMPARE(r["stop_reason"].toString(), QString());
    QCOMPARE(r["density_g_cm3"].toString(), QString("8.2"));
    // Its end is the last whole second the killed program logged.
    const QList<QByteArray> lines = logged.left(logged.lastIndexOf('\n')).split('\n');
    const QList<QByteArray> last = lines.back().trimmed().split(',');
    QCOMPARE(r["end_time"].toString(), QString::fromUtf8(last[0]));
    QCOMPARE(r["layer_time_s"].toString(), QString::fromUtf8(last[1]));
    // Nothing of the per-sample file lost or changed; the marker gone.
    QCOMPARE(bytesOf(csv), logged);
    QCOMPARE(QDir(logs).entryList({"*.open"}, QDir::Files), QStringList{});
  }
};

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == kChildFlag) return measureUntilKilled(argc, argv);
  if (argc >= 4 && std::string(argv[1]) == kCyclingChildFlag) return cycleUntilKilled(argc, argv);
  QApplication app(argc, argv);
  RunRecordsEndToEndTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "run_records_e2e_test.moc"
