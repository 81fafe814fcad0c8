// The run summary end to end: the program (Qt serial link, event loop, real
// clock, core) measures against the simulated monitor with --run-log; the
// summary is read back by Python's csv module, and a program killed during a
// run has its run summarised by the next start from what it logged.
#include <signal.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <memory>

#include "gui/application.h"
#include "sim/pty_monitor.h"
#include "support/csv_rows.h"
#include "support/question_answerer.h"
#include "support/stale_box_closer.h"

using vzr::gui::Application;

namespace {

constexpr const char* kChildFlag = "--measure-until-killed";

QByteArray bytesOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::unique_ptr<vzr::sim::PtyMonitor> monitor(const QString& link) {
  vzr::sim::MonitorOptions o;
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
  if (!app->start().ok()) return nullptr;
  vzr::ProgramState& s = app->state();
  s.program.LAYER_COUNT = s.program.NLAYER = 1;
  s.program.CUR_LAYER = 1;
  vzr::LayerRecord& layer = s.program.layer(1);
  layer.THRESHOLD = 2000;
  layer.MATERIAL = "Ta2O5, \"B\"";
  layer.DENSITY = 8.2F;
  layer.ZFACTOR = 0.3F;
  layer.KGF = 100.0F;
  app->core().showTab();
  return app;
}

// The child: starts a run and measures until it is killed.
int measureUntilKilled(int argc, char** argv) {
  QApplication qt(argc, argv);
  const QString dir = QString::fromLocal8Bit(argv[2]);
  auto mon = monitor(QDir(dir).filePath("child-monitor"));
  auto app = programOn(mon->devicePath(), dir, QDir(dir).filePath("logs"));
  if (!app) return 3;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (app->state().GENERATION != vzr::kTrue || app->state().RUNNING == 1) return;
    app->core().runButtonClicked();
    std::printf("running\n");
    std::fflush(stdout);
  });
  poll.start(50);
  return qt.exec();
}

}  // namespace

class RunRecordsEndToEndTest : public QObject {
  Q_OBJECT

  vzr::test::StaleBoxCloser staleBoxes_;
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
  QApplication app(argc, argv);
  RunRecordsEndToEndTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "run_records_e2e_test.moc"
