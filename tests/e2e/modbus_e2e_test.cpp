// The Modbus TCP server read by clients that are not the project's own,
// mbpoll and Python's pymodbus, on loopback while the program (Qt serial
// link, event loop, core) polls the simulated monitor: every register
// against the window's values of the same frame, the writes refused, an
// address beyond the map, many clients at once beside one that hangs and
// one that babbles, readers served every time beside a flood of clients
// that never read, and the program as a child process with --modbus.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "base/number_text.h"
#include "base/version.h"
#include "gui/application.h"
#include "plant/modbus_server.h"
#include "sim/pty_monitor.h"
#include "support/modbus_flood.h"
#include "support/mqtt_broker.h"
#include "support/stale_box_closer.h"

using vzr::gui::Application;
namespace reg = vzr::modbus_reg;
namespace bit = vzr::modbus_status;

namespace {

const QString kClientScript = QStringLiteral(VZR_SOURCE_DIR "/tests/e2e/modbus_client.py");

// What the window showed at one frame, by the frame counter.
struct Shown {
  QString frequency, thickness, rate, threshold;
  double frequencyHz = 0, thicknessA = 0, rateAps = 0;
  int layer = 0;
  bool running = false, oscillating = false;
  vzr::EndpointFigures endpoint;  // what the tooltips of Text16 and Text17 tell
};

class Recorder : public vzr::FrameObserver {
 public:
  Recorder(Application& app, vzr::ModbusServer& server) : app_(app), server_(server) {}
  void frameDecoded(const vzr::FrameReport& f) override {
    const vzr::MainControls& c = app_.core().controls();
    // Told after the server of the same frame: its counter is this frame's.
    shown[server_.values().frames] = {QString::fromStdString(c.labfreq.text),
                                      QString::fromStdString(c.Text16.text),
                                      QString::fromStdString(c.labdeprate.text),
                                      QString::fromStdString(c.Text17.text),
                                      f.frequencyHz,
                                      f.thicknessA,
                                      f.rateAps,
                                      f.layer,
                                      f.running,
                                      f.oscillating,
                                      f.endpoint};
  }
  std::map<std::uint32_t, Shown> shown;

 private:
  Application& app_;
  vzr::ModbusServer& server_;
};

float floatAt(const std::vector<std::uint16_t>& r, int at) {
  const std::uint32_t bits = std::uint32_t{r[std::size_t(at)]} << 16 | r[std::size_t(at) + 1];
  float f = 0;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
std::uint32_t u32At(const std::vector<std::uint16_t>& r, int at) {
  return std::uint32_t{r[std::size_t(at)]} << 16 | r[std::size_t(at) + 1];
}

// The "[N]: value" lines of mbpoll's output.
std::map<int, QString> mbpollValues(const QByteArray& out) {
  std::map<int, QString> v;
  static const QRegularExpression line(R"(^\[(\d+)\]:\s+(\S+))",
                                       QRegularExpression::MultilineOption);
  for (auto it = line.globalMatch(QString::fromUtf8(out)); it.hasNext();) {
    const auto m = it.next();
    v[m.captured(1).toInt()] = m.captured(2);
  }
  return v;
}

struct Run {
  int exitCode = -1;
  QByteArray out, err;
};
Run runTool(const QString& program, const QStringList& args, int timeoutMs = 20000) {
  QProcess p;
  p.start(program, args);
  Run r;
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

// The same with the event loop running meanwhile: the program polls on.
Run runToolAlongside(const QString& program, const QStringList& args, int timeoutMs = 20000) {
  QProcess p;
  p.start(program, args);
  QElapsedTimer t;
  t.start();
  while (p.state() != QProcess::NotRunning && t.elapsed() < timeoutMs) QTest::qWait(10);
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished();
  }
  Run r;
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

int rawConnect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}
// The server closed the connection (a read gives its end) within `ms`.
bool closedByServer(int fd, int ms) {
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char buf[256];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n == 0) return true;
    if (n < 0) return errno == ECONNRESET;
  }
}

}  // namespace

class ModbusEndToEndTest : public QObject {
  Q_OBJECT

  vzr::test::StaleBoxCloser staleBoxes_;
  QTemporaryDir dir_;
  std::unique_ptr<vzr::sim::PtyMonitor> monitor_;
  int frames_ = 0;

  std::unique_ptr<Application> program() {
    monitor_.reset();
    vzr::sim::MonitorOptions o;
    o.link = dir_.filePath("monitor").toStdString();
    monitor_ = std::move(vzr::sim::PtyMonitor::create(o)).value();
    monitor_->start();
    vzr::CommandLine cl;
    cl.ports[1] = monitor_->devicePath();
    cl.dataDir = dir_.path().toStdString();
    cl.extras.modbus = vzr::ModbusEndpoint{"127.0.0.1", 0};  // a free port, chosen by the system
    auto app = std::make_unique<Application>(cl, cl.dataDir);
    if (!app->start().ok() || app->core().modbusServer() == nullptr) return nullptr;
    frames_ = 0;
    app->link().setFrameObserver([this] { ++frames_; });
    return app;
  }
  static void startRun(Application& app) {
    vzr::ProgramState& s = app.state();
    s.program.LAYER_COUNT = s.program.NLAYER = 1;
    s.program.CUR_LAYER = 1;
    s.program.layer(1).THRESHOLD = 5000;
    s.program.layer(1).DENSITY = 1.0F;
    s.program.layer(1).KGF = 100.0F;
    app.core().runButtonClicked();
  }

  // Every register against the window's values of the frame they carry.
  static void compareWithWindow(const std::vector<std::uint16_t>& r, const Recorder& rec) {
    QCOMPARE(r.size(), std::size_t(reg::kCount));
    const std::uint32_t n = u32At(r, reg::kFrameCounter);
    const auto it = rec.shown.find(n);
    QVERIFY2(it != rec.shown.end(), qPrintable(QString("no frame %1 recorded").arg(n)));
    const Shown& w = it->second;
    // The frequency as the window shows it, to the hundredth of a hertz.
    QCOMPARE(
        QString::fromStdString(vzr::patternText(u32At(r, reg::kFrequencyCentiHz) / 100.0, 9, 2)),
        w.frequency);
    QCOMPARE(floatAt(r, reg::kFrequencyHz), float(w.frequencyHz));
    QCOMPARE(floatAt(r, reg::kThicknessA), float(w.thicknessA));
    QCOMPARE(floatAt(r, reg::kRateAps), float(w.rateAps));
    if (w.running) {
      // The run's displays, which are written only while it goes.
      QCOMPARE(QString::fromStdString(vzr::floorText(w.thicknessA)), w.thickness);
      QCOMPARE(QString::fromStdString(vzr::patternText(w.rateAps, 2, 1)), w.rate);
      QCOMPARE(QString::number(double(floatAt(r, reg::kThresholdA))), w.threshold);
    }
    // The time to go: NaN where the window tells none.
    const auto figure = [&r](int at, const std::optional<double>& v) {
      const float f = floatAt(r, at);
      if (!v) {
        QVERIFY2(std::isnan(f), qPrintable(QString("register %1: %2").arg(at).arg(double(f))));
        return;
      }
      QCOMPARE(f, float(*v));
    };
    figure(reg::kToGoA, w.endpoint.toGoA);
    figure(reg::kSecondsAtRate, w.endpoint.secondsAtRate);
    figure(reg::kSecondsAtMeanRate, w.endpoint.secondsAtMeanRate);
    figure(reg::kThicknessWhenShownA, w.endpoint.thicknessWhenShownA);
    QCOMPARE(int(r[reg::kLayer]), w.layer);
    QCOMPARE(bool(r[reg::kStatus] & bit::kRunning), w.running);
    QCOMPARE(bool(r[reg::kStatus] & bit::kOscillating), w.oscillating);
    QVERIFY(r[reg::kStatus] & bit::kPortOpen);
    QCOMPARE(r[reg::kStatus] & (bit::kNoResponse | bit::kLogFull), 0);
    const float life = floatAt(r, reg::kCrystalLifePercent);
    QVERIFY2(life > 99.0F && life <= 100.0F, qPrintable(QString::number(double(life))));
    QCOMPARE(QString("%1.%2.%3")
                 .arg(r[reg::kVersionMajor])
                 .arg(r[reg::kVersionMinor])
                 .arg(r[reg::kVersionPatch]),
             QString::fromUtf8(vzr::kVersion.data(), qsizetype(vzr::kVersion.size())));
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY2(QFile::exists(VZR_MBPOLL_PATH),
             "mbpoll is missing: run scripts/setup.sh (Debian package mbpoll)");
    const Run py = runTool(VZR_PYTHON_PATH, {"-c", "import pymodbus.client"});
    QVERIFY2(py.exitCode == 0, "pymodbus is missing: run scripts/setup.sh (python3-pymodbus)");
  }

  void mbpollReadsEveryRegisterAsTheWindowShowsIt() {
    auto app = program();
    QVERIFY(app);
    vzr::ModbusServer& server = *app->core().modbusServer();
    Recorder rec(*app, server);
    app->core().context().frameObservers.push_back(&rec);
    startRun(*app);
    QTRY_VERIFY_WITH_TIMEOUT(frames_ >= 20, 10000);
    const QString port = QString::number(server.port());
    // The event loop waits meanwhile: no frame comes between the two reads.
    const Run raw = runTool(VZR_MBPOLL_PATH, {"-m", "tcp", "-p", port, "-a", "1", "-t", "3", "-0",
                                              "-r", "0", "-c", "27", "-1", "127.0.0.1"});
    const Run floats =
        runTool(VZR_MBPOLL_PATH, {"-m", "tcp", "-p", port, "-a", "1", "-t", "3:float", "-B", "-0",
                                  "-r", "0", "-c", "9", "-1", "127.0.0.1"});
    const Run holding = runTool(VZR_MBPOLL_PATH, {"-m", "tcp", "-p", port, "-a", "1", "-t", "4",
                                                  "-0", "-r", "0", "-c", "27", "-1", "127.0.0.1"});
    app->core().context().frameObservers.pop_back();
    QVERIFY2(raw.exitCode == 0, raw.err.constData());
    const auto values = mbpollValues(raw.out);
    QCOMPARE(values.size(), std::size_t(27));
    std::vector<std::uint16_t> r;
    for (const auto& [at, text] : values) r.push_back(std::uint16_t(text.toInt()));
    compareWithWindow(r, rec);
    QVERIFY(r[reg::kStatus] & bit::kRunning);
    QVERIFY(floatAt(r, reg::kThicknessA) > 0.0F);

    // mbpoll's own reading of the floats, high word first.
    const auto f = mbpollValues(floats.out);
    QCOMPARE(f.size(), std::size_t(9));
    QCOMPARE(f.at(0).toFloat(), std::round(floatAt(r, 0) / 1000.0F) * 1000.0F);  // "5.999e+06"
    // Two seconds into the run every figure of the time to go has a value.
    for (const int at :
         {reg::kToGoA, reg::kSecondsAtRate, reg::kSecondsAtMeanRate, reg::kThicknessWhenShownA}) {
      const float v = floatAt(r, at);
      const QString what =
          QString("register %1: %2 / mbpoll %3").arg(at).arg(double(v)).arg(f.at(at));
      QVERIFY2(v > 0.0F, qPrintable(what));
      QVERIFY2(std::abs(f.at(at).toFloat() - v) <= 1e-5F * v, qPrintable(what));
    }
    // The holding registers are the same.
    const auto h = mbpollValues(holding.out);
    QCOMPARE(h.size(), std::size_t(27));
    for (const auto& [at, text] : h) QCOMPARE(text.toInt(), int(r[std::size_t(at)]));

    // A write and an address beyond the map, each with its exception.
    const Run write = runTool(VZR_MBPOLL_PATH, {"-m", "tcp", "-p", port, "-a", "1", "-t", "4", "-0",
                                                "-r", "22", "-1", "127.0.0.1", "9"});
    QVERIFY(write.exitCode != 0);
    QVERIFY2(write.err.contains("Illegal function"), write.err.constData());
    const Run beyond = runTool(VZR_MBPOLL_PATH, {"-m", "tcp", "-p", port, "-a", "1", "-t", "3",
                                                 "-0", "-r", "27", "-1", "127.0.0.1"});
    QVERIFY(beyond.exitCode != 0);
    QVERIFY2(beyond.err.contains("Illegal data address"), beyond.err.constData());
    QCOMPARE(app->state().program.CUR_LAYER, std::int16_t{1});
    QCOMPARE(app->state().RUNNING, std::int16_t{1});
  }

  void pymodbusReadsTheSameAndIsRefusedItsWrites() {
    auto app = program();
    QVERIFY(app);
    vzr::ModbusServer& server = *app->core().modbusServer();
    Recorder rec(*app, server);
    app->core().context().frameObservers.push_back(&rec);
    QTRY_VERIFY_WITH_TIMEOUT(frames_ >= 10, 10000);
    const Run py =
        runTool(VZR_PYTHON_PATH, {kClientScript, "read", QString::number(server.port())});
    app->core().context().frameObservers.pop_back();
    QVERIFY2(py.exitCode == 0, py.err.constData());
    const QJsonObject o = QJsonDocument::fromJson(py.out).object();
    std::vector<std::uint16_t> r;
    for (const auto v : o["input"].toArray()) r.push_back(std::uint16_t(v.toInt()));
    compareWithWindow(r, rec);
    QCOMPARE(o["holding"].toArray(), o["input"].toArray());
    QCOMPARE(o["write_exception"].toInt(), 1);   // illegal function
    QCOMPARE(o["writes_exception"].toInt(), 1);  // illegal function
    QCOMPARE(o["beyond_exception"].toInt(), 2);  // illegal data address
    // The writes changed nothing: the same frame reads the same.
    QCOMPARE(o["after"].toArray(), o["input"].toArray());
    QCOMPARE(app->state().program.CUR_LAYER, std::int16_t{1});
    QCOMPARE(app->state().RUNNING, std::int16_t{0});
  }

  void manyClientsBesideOnesThatHangOrBabbleHoldNothingUp() {
    auto app = program();
    QVERIFY(app);
    vzr::ModbusServer& server = *app->core().modbusServer();
    const int port = server.port();
    QTRY_VERIFY_WITH_TIMEOUT(frames_ >= 5, 10000);
    // One that sends garbage is closed at once.
    const int babbler = rawConnect(port);
    QVERIFY(babbler >= 0);
    QVERIFY(::send(babbler, "GET / HTTP/1.0\r\n\r\n", 18, MSG_NOSIGNAL) > 0);
    QVERIFY(closedByServer(babbler, 3000));
    ::close(babbler);
    // One connects and never sends.
    const int silent = rawConnect(port);
    QVERIFY(silent >= 0);
    QElapsedTimer silentFor;
    silentFor.start();
    // Six more, each reading all registers at 10 Hz.
    QProcess py;
    py.start(VZR_PYTHON_PATH, {kClientScript, "poll", QString::number(port), "6", "4", "10"});
    QVERIFY(py.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(server.stats().clients, 7, 10000);
    // The eighth sends half a request and hangs.
    const int half = rawConnect(port);
    QVERIFY(half >= 0);
    const unsigned char start[] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x04, 0x00};
    QVERIFY(::send(half, start, sizeof start, MSG_NOSIGNAL) > 0);
    QTRY_COMPARE_WITH_TIMEOUT(server.stats().clients, 8, 2000);
    const int framesAtStart = frames_;
    QElapsedTimer t;
    t.start();
    // A ninth has the place of the silent one, once its time to send a
    // first request is over: the one idle the longest among those that do
    // not read (the half request came later).
    const auto newcomerMs = vzr::ModbusOptions{}.newcomerTime.count();
    QTest::qWait(int(std::max<qint64>(0, newcomerMs + 100 - silentFor.elapsed())));
    const int ninth = rawConnect(port);
    QVERIFY(ninth >= 0);
    QVERIFY(closedByServer(silent, 3000));
    QTRY_VERIFY_WITH_TIMEOUT(py.state() == QProcess::NotRunning, 20000);
    const double seconds = double(t.elapsed()) / 1000.0;
    const int frames = frames_ - framesAtStart;
    QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
    const QJsonArray clients = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
    QCOMPARE(clients.size(), 6);
    for (const auto c : clients) {
      const QJsonObject o = c.toObject();
      QCOMPARE(o["failures"].toInt(), 0);
      QVERIFY2(o["reads"].toInt() >= 35, qPrintable(QString::number(o["reads"].toInt())));
      // Each saw the frames go by: about 10 a second over the 4 s.
      QVERIFY2(o["last"].toInt() - o["first"].toInt() >= 25, QJsonDocument(o).toJson().constData());
    }
    // The poll kept its cadence meanwhile (10 a second; the bound is loose for a loaded machine).
    QVERIFY2(frames >= int(seconds * 10 * 0.8),
             qPrintable(QString("%1 frames in %2 s").arg(frames).arg(seconds)));
    const auto st = server.stats();
    QCOMPARE(st.refused, std::uint64_t{0});
    QCOMPARE(st.evicted, std::uint64_t{1});
    QCOMPARE(st.closedBad, std::uint64_t{1});
    // The half request was closed after its 2 s; the ninth is still held.
    QCOMPARE(st.closedIdle, std::uint64_t{1});
    QVERIFY(closedByServer(half, 100));
    QVERIFY(!closedByServer(ninth, 100));
    ::close(half);
    ::close(silent);
    ::close(ninth);
    QCOMPARE(app->state().RUNNING, std::int16_t{0});
  }

  void readersAreServedEveryTimeBesideEightIdleAndFortySlowClients() {
    auto app = program();
    QVERIFY(app);
    vzr::ModbusServer& server = *app->core().modbusServer();
    const int port = server.port();
    const QString portText = QString::number(port);
    QTRY_VERIFY_WITH_TIMEOUT(frames_ >= 5, 10000);
    // Eight that connect and never send take every place, and come again
    // whenever they are closed.
    vzr::test::ModbusFlood idle(port, 8, 0, std::chrono::milliseconds(1000));
    QTRY_COMPARE_WITH_TIMEOUT(server.stats().clients, 8, 5000);
    const int framesAtStart = frames_;
    QElapsedTimer t;
    t.start();
    // Clients that read: four of pymodbus at 10 Hz, and mbpoll every 200 ms
    // on one connection; then forty that send a byte a second come too.
    QProcess py;
    py.start(VZR_PYTHON_PATH, {kClientScript, "poll", portText, "4", "8", "10"});
    QProcess mb;
    mb.start(VZR_MBPOLL_PATH, {"-m", "tcp", "-p", portText, "-a", "1", "-t", "3", "-0", "-r", "20",
                               "-c", "2", "-l", "200", "-o", "3", "127.0.0.1"});
    QVERIFY(py.waitForStarted() && mb.waitForStarted());
    vzr::test::ModbusFlood slow(port, 0, 40, std::chrono::milliseconds(1000));
    // Meanwhile a client that connects for each read gets its turn each time.
    for (int i = 0; i < 5; ++i) {
      QElapsedTimer once;
      once.start();
      const Run r = runToolAlongside(
          VZR_MBPOLL_PATH, {"-m", "tcp", "-p", portText, "-a", "1", "-t", "3", "-0", "-r", "20",
                            "-c", "2", "-o", "5", "-1", "127.0.0.1"});
      QVERIFY2(r.exitCode == 0, r.err.constData());
      QCOMPARE(mbpollValues(r.out).size(), std::size_t(2));
      qInfo("a read on a connection of its own took %lld ms", once.elapsed());
    }
    QTRY_VERIFY_WITH_TIMEOUT(py.state() == QProcess::NotRunning, 30000);
    ::kill(pid_t(mb.processId()), SIGINT);  // mbpoll's Ctrl-C: it says what it has and ends
    QVERIFY(mb.waitForFinished(5000));
    const double seconds = double(t.elapsed()) / 1000.0;
    const int frames = frames_ - framesAtStart;

    QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
    const QJsonArray clients = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
    QCOMPARE(clients.size(), 4);
    for (const auto c : clients) {
      const QJsonObject o = c.toObject();
      QCOMPARE(o["failures"].toInt(), 0);
      QVERIFY2(o["reads"].toInt() >= 75, QJsonDocument(o).toJson().constData());
    }
    const QByteArray mbOut = mb.readAllStandardOutput();
    const QByteArray mbErr = mb.readAllStandardError();
    QVERIFY2(!mbErr.contains("failed"), mbErr.constData());
    const auto polls = mbOut.count("[20]:");
    QVERIFY2(polls >= 25, qPrintable(QString("%1 polls by mbpoll").arg(polls)));
    // The places went round among the others all the while.
    const auto st = server.stats();
    QVERIFY2(st.evicted >= 40, qPrintable(QString::number(st.evicted)));
    QVERIFY2(idle.closed() + slow.closed() >= 40,
             qPrintable(QString("%1 + %2").arg(idle.closed()).arg(slow.closed())));
    QVERIFY2(frames >= int(seconds * 10 * 0.8),
             qPrintable(QString("%1 frames in %2 s").arg(frames).arg(seconds)));
  }

  void theProgramServesWhatItsCommandLineAsks() {
    const int port = vzr::test::MqttBroker::freePort();
    QProcess p;
    p.setProgram(VZR_PROGRAM_PATH);
    p.setArguments({"--simulate", "--modbus", QString("127.0.0.1:%1").arg(port), "-platform",
                    "offscreen", "--data-dir", dir_.path()});
    p.start();
    QVERIFY(p.waitForStarted());
    const QStringList args{"-m", "tcp", "-p",       QString::number(port),
                           "-a", "1",   "-t",       "3",
                           "-0", "-r",  "20",       "-c",
                           "4",  "-1",  "127.0.0.1"};
    std::map<int, QString> first;
    QTRY_VERIFY_WITH_TIMEOUT(
        (first = mbpollValues(runTool(VZR_MBPOLL_PATH, args).out)).size() == 4 &&
            first[21].toInt() > 0,
        15000);
    QTest::qWait(500);
    const auto later = mbpollValues(runTool(VZR_MBPOLL_PATH, args).out);
    p.kill();
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(later.size(), std::size_t(4));
    // The counter moves; the port is open and the crystal oscillates.
    QVERIFY(later.at(21).toInt() > first[21].toInt() || later.at(20).toInt() > first[20].toInt());
    QCOMPARE(later.at(23).toInt() & (bit::kPortOpen | bit::kOscillating | bit::kNoResponse),
             bit::kPortOpen | bit::kOscillating);
    QCOMPARE(later.at(22).toInt(), 1);
  }
};

QTEST_MAIN(ModbusEndToEndTest)
#include "modbus_e2e_test.moc"
