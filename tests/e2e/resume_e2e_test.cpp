// A layer taken up again after the measuring program was killed: the
// program (a child process, Qt serial link, event loop, real clock) measures
// against the simulated monitor with --run-log and is killed with SIGKILL
// halfway through the layer; started again on the same data folder it
// offers to take the program up, the offer is accepted, and the layer goes
// on to its threshold, where the test stops it as an operator does. The
// monitor, which outlives the killed program, tells what was deposited.
#include <signal.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "gui/application.h"
#include "link/frame.h"
#include "sim/crystal.h"
#include "sim/pty_monitor.h"
#include "support/question_answerer.h"
#include "support/stale_box_closer.h"

using vzr::gui::Application;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr const char* kChildFlag = "--measure-layer-until-killed";
constexpr double kRate = 10.0;     // Å/s at density 1, geometric factor 100 %, K 1.75
constexpr int kThreshold = 120;    // Å, of the layer measured
constexpr double kKillAtA = 45.0;  // the run log has reached this when the child is killed
const char* const kMaterial = "Ta2O5, \"B\"";

vzr::CommandLine commandLine(const QString& dir, const std::string& device) {
  vzr::CommandLine cl;
  cl.ports[1] = device;
  cl.dataDir = dir.toStdString();
  cl.extras.runLogDir = QDir(dir).filePath("logs").toStdString();
  return cl;
}

// The child: three layers, the second chosen with the left button and
// started once the crystal oscillates; it measures until it is killed.
int measureUntilKilled(int argc, char** argv) {
  QApplication qt(argc, argv);
  const QString dir = QString::fromLocal8Bit(argv[2]);
  Application app(commandLine(dir, argv[3]), QString(dir).toStdString());
  if (!app.start().ok()) return 3;
  vzr::ProgramState& s = app.state();
  s.program.LAYER_COUNT = s.program.NLAYER = 3;
  for (int k = 1; k <= 3; ++k) {
    vzr::LayerRecord& l = s.program.layer(k);
    l.THRESHOLD = static_cast<std::int16_t>(kThreshold + 100 * (k - 2));
    l.MATERIAL = k == 2 ? kMaterial : "M" + std::to_string(k);
    l.DENSITY = 1.0F;
    l.ZFACTOR = 0.3F;
    l.KGF = 100.0F;
  }
  app.core().showTab();
  app.core().rowLabelPressed(2, vzr::MouseButton::Left);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (s.GENERATION != vzr::kTrue || s.RUNNING == 1) return;
    app.core().runButtonClicked();
    std::printf("running\n");
    std::fflush(stdout);
  });
  poll.start(50);
  return qt.exec();
}

// The fields of the last whole line of a run log (its line end written).
QList<QByteArray> lastWholeLine(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = f.readAll();
  const qsizetype end = bytes.lastIndexOf('\n');
  if (end <= 0) return {};
  const qsizetype start = bytes.lastIndexOf('\n', end - 1) + 1;
  if (start == 0) return {};  // the header alone
  // The material is quoted and holds a comma: the numbers are counted from the end.
  return bytes.mid(start, end - start).trimmed().split(',');
}

}  // namespace

class ResumeEndToEndTest : public QObject {
  Q_OBJECT

  vzr::test::StaleBoxCloser staleBoxes_;

  // Python's csv module reads the summary: its rows as JSON objects.
  static QJsonArray readByPython(const QString& path) {
    QProcess py;
    py.start("python3",
             {"-c",
              "import csv, json, sys\n"
              "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
              "    rows = list(csv.DictReader(f))\n"
              "assert all(None not in row for row in rows), 'a row longer than the header'\n"
              "assert all(None not in row.values() for row in rows), 'a row shorter'\n"
              "print(json.dumps(rows))\n",
              path});
    if (!py.waitForFinished(30000) || py.exitCode() != 0) {
      qWarning("%s", py.readAllStandardError().constData());
      return {};
    }
    return QJsonDocument::fromJson(py.readAllStandardOutput()).array();
  }

 private slots:
  void aKilledLayerGoesOnToItsThresholdOnceTheOfferIsAccepted() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString logs = dir.filePath("logs");
    vzr::sim::MonitorOptions o;
    o.crystal.rate = kRate;
    o.link = dir.filePath("monitor").toStdString();
    auto made = vzr::sim::PtyMonitor::create(o);
    QVERIFY(made.ok());
    auto mon = std::move(made).value();
    mon->start();

    // The first program, killed halfway through layer 2.
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({kChildFlag, dir.path(), QString::fromStdString(mon->devicePath()),
                        "-platform", "offscreen"});
    child.start();
    QVERIFY(child.waitForStarted());
    QVERIFY2(child.waitForReadyRead(20000), "the child did not start its run");
    QCOMPARE(child.readLine().trimmed(), QByteArray("running"));
    QString runLog;
    QList<QByteArray> last;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
      const QStringList files = QDir(logs).entryList({"*_layer002_*.csv"}, QDir::Files);
      if (files.size() == 1) {
        runLog = QDir(logs).filePath(files[0]);
        last = lastWholeLine(runLog);
        if (last.size() >= 9 && last[last.size() - 4].toDouble() >= kKillAtA) break;
      }
      QTest::qWait(50);
    }
    QVERIFY2(last.size() >= 9 && last[last.size() - 4].toDouble() >= kKillAtA,
             qPrintable(last.join(',')));
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    // What the killed program had on the disk: the run log's last whole second.
    last = lastWholeLine(runLog);
    const QByteArray loggedText = last[last.size() - 4];
    const double logged = loggedText.toDouble();
    const double loggedHz = last[last.size() - 5].toDouble();

    // Started again on the same data folder; the offer is accepted.
    vzr::test::QuestionAnswerer yes(true);
    Application app(commandLine(dir.path(), mon->devicePath()), dir.path().toStdString());
    QVERIFY(app.start().ok());
    QCOMPARE(yes.asked.size(), 1);
    QVERIFY2(yes.asked[0].startsWith("ПРОДОЛЖИТЬ ПРОГРАММУ СЛОЁВ?\nПрограмма завершилась во "
                                     "время измерения, не остановив его: слой 2 («Ta2O5, \"B\"») "
                                     "достиг " +
                                     QString::fromLatin1(loggedText) +
                                     " Å из 120 Å (по журналу измерений)."),
             qPrintable(yes.asked[0]));
    vzr::ProgramState& s = app.state();
    QCOMPARE(s.program.LAYER_COUNT, 3);
    QCOMPARE(s.program.CUR_LAYER, 2);
    QCOMPARE(s.program.layer(2).STARTED, vzr::kTrue);
    QCOMPARE(s.program.layer(2).reachedA, logged);
    QCOMPARE(s.program.layer(2).MATERIAL, std::string(kMaterial));
    QCOMPARE(s.RUNNING, 0);

    // As an operator: "Поехали" once the crystal oscillates, "Stop" as soon
    // as the live thickness shows the threshold.
    struct Seen {
      SteadyClock::time_point at;
      double thicknessA;
      bool running;
    };
    std::vector<Seen> seen;
    bool stopAsked = false;
    app.link().setFrameObserver([&] {
      seen.push_back({SteadyClock::now(), s.THICKNESS, s.RUNNING == 1});
      if (s.RUNNING != 1 || stopAsked || s.THICKNESS < kThreshold) return;
      stopAsked = true;
      QTimer::singleShot(0, [&] { app.core().runButtonClicked(); });
    });
    QTRY_COMPARE_WITH_TIMEOUT(s.GENERATION, vzr::kTrue, 5000);
    QTest::qWait(300);
    const std::size_t reference = seen.size() - 1;  // the frame FREQ_REF comes from
    auto* button = qobject_cast<QPushButton*>(app.view().widget("Command1"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(s.RUNNING, 1);
    QCOMPARE(s.THICKNESS, logged);  // going on, not from zero
    QTRY_COMPARE_WITH_TIMEOUT(s.RUNNING, 0, 30000);
    app.link().setFrameObserver({});
    const double stopped = s.program.layer(2).reachedA;
    // The stop came at the first frame that showed the threshold.
    const auto stopFrame =
        std::find_if(seen.begin() + std::ptrdiff_t(reference) + 1, seen.end(),
                     [](const Seen& f) { return f.running && f.thicknessA >= kThreshold; });
    QVERIFY(stopFrame != seen.end());
    QCOMPARE(stopped, stopFrame->thicknessA);
    QVERIFY(std::prev(stopFrame)->thicknessA < kThreshold);

    // The monitor's own account. Run 1: from the frequency it started from
    // to that of the last whole second logged (the simulated crystal maps
    // each thickness it deposited to one frequency). Run 2: the deposit
    // between the requests the reference frame and the stop frame answered.
    const QJsonArray rows = readByPython(QDir(logs).filePath("runs.csv"));
    QCOMPARE(rows.size(), 2);
    const QJsonObject recovered = rows[0].toObject();
    const QJsonObject stop = rows[1].toObject();
    QCOMPARE(recovered["event"].toString(), QString("recovered"));
    QCOMPARE(stop["event"].toString(), QString("stop"));
    QCOMPARE(recovered["layer"].toString(), QString("2"));
    QCOMPARE(stop["layer"].toString(), QString("2"));
    QCOMPARE(recovered["material"].toString(), QString::fromUtf8(kMaterial));
    QCOMPARE(recovered["thickness_start_a"].toString(), QString("0.0"));
    QCOMPARE(recovered["thickness_end_a"].toString(), QString::fromLatin1(loggedText));
    QCOMPARE(stop["thickness_start_a"].toString(), QString::fromLatin1(loggedText));
    QCOMPARE(stop["thickness_end_a"].toString(), QString::number(stopped, 'f', 1));
    QCOMPARE(stop["stop_reason"].toString(), QString("button"));

    const auto depositedAtHz = [&](double hz) {
      // frequencyForThickness falls as the thickness grows.
      double lo = 0.0;
      double hi = 10000.0;
      for (int i = 0; i < 100; ++i) {
        const double mid = (lo + hi) / 2.0;
        (vzr::sim::frequencyForThickness(o.crystal, mid) > hz ? lo : hi) = mid;
      }
      return (lo + hi) / 2.0;
    };
    const double run1 = depositedAtHz(loggedHz) -
                        depositedAtHz(recovered["frequency_start_hz"].toString().toDouble());
    const auto requests = mon->requestTimes();
    const SteadyClock::time_point created =
        SteadyClock::now() - std::chrono::duration_cast<SteadyClock::duration>(
                                 std::chrono::duration<double>(mon->elapsedSeconds()));
    const auto depositedAt = [&](const Seen& f) {
      const auto it = std::upper_bound(requests.begin(), requests.end(), f.at);
      return kRate * std::chrono::duration<double>(*std::prev(it) - created).count();
    };
    QVERIFY(requests.front() < seen[reference].at);
    const double run2 = depositedAt(*stopFrame) - depositedAt(seen[reference]);
    const double layer = run1 + run2;
    const double frameGrowth = depositedAt(*stopFrame) - depositedAt(*std::prev(stopFrame));

    // One count of the monitor near 6 MHz, in Å: the resolution of any thickness.
    const std::uint32_t count = vzr::countForFrequency(o.crystal.startHz);
    const double resolution =
        vzr::thicknessFrom({vzr::frequencyFromCount(count), vzr::frequencyFromCount(count + 1),
                            o.crystal.density, o.crystal.kgf, s.KCAL});
    // A count at each end of each run, and the log's one decimal.
    const double tolerance = 4.0 * resolution + 0.05;
    const QString account = QString("run 1 %1 Å, run 2 %2 Å, layer %3 Å, shown %4 Å, frame %5 Å")
                                .arg(run1)
                                .arg(run2)
                                .arg(layer)
                                .arg(stopped)
                                .arg(frameGrowth);
    qInfo("%s", qPrintable(account));
    QVERIFY2(std::abs(run1 - logged) <= 2.0 * resolution + 0.05, qPrintable(account));
    QVERIFY2(std::abs(layer - stopped) <= tolerance, qPrintable(account));
    QVERIFY2(frameGrowth > 0.0 && frameGrowth < kRate * 0.3, qPrintable(account));
    QVERIFY2(layer >= kThreshold - tolerance, qPrintable(account));
    QVERIFY2(layer - kThreshold <= frameGrowth + tolerance, qPrintable(account));
    QCOMPARE(QDir(logs).entryList({"*.open"}, QDir::Files), QStringList{});
  }
};

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == kChildFlag) return measureUntilKilled(argc, argv);
  QApplication app(argc, argv);
  ResumeEndToEndTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "resume_e2e_test.moc"
