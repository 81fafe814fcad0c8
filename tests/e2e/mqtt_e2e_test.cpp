// The live values against a real MQTT broker on a loopback port: the
// program (Qt serial link, event loop, core) polls the simulated monitor and
// publishes each frame; the test subscribes like a plant system would. The
// broker is stopped, restarted and frozen under it, and the program as a
// child process is killed to see its last will. A program without live
// values does not load the MQTT library at all.
#include <signal.h>

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include "gui/application.h"
#include "plant/broker_trouble.h"
#include "sim/pty_monitor.h"
#include "support/mqtt_broker.h"
#include "support/scripted_broker.h"
#include "support/stale_box_closer.h"

using vzr::gui::Application;
using vzr::test::BrokerConnection;
using vzr::test::MqttBroker;
using vzr::test::MqttSubscriber;
using vzr::test::ScriptedBroker;

namespace {

constexpr const char* kStation = "e2e";

QJsonObject json(const MqttSubscriber::Message& m) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(m.payload)).object();
}

std::vector<MqttSubscriber::Message> on(const MqttSubscriber& sub, const std::string& topic) {
  std::vector<MqttSubscriber::Message> out;
  for (auto& m : sub.messages())
    if (m.topic == topic) out.push_back(m);
  return out;
}

std::string lastStatus(const MqttSubscriber& sub) {
  const auto s = on(sub, "vzr/e2e/status");
  return s.empty() ? std::string() : s.back().payload;
}

// A visible notice of trouble with the broker, if one stands.
QMessageBox* notice() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w);
        box && box->isVisible() &&
        box->windowTitle() ==
            QString::fromUtf8(vzr::kMqttTroubleTitle.data(), vzr::kMqttTroubleTitle.size()))
      return box;
  return nullptr;
}

void writeText(const QString& path, const QString& text) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text.toUtf8());
}

// Runs a helper program; true when it ended well.
bool run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
    return false;
  }
  return true;
}

// A throw-away certificate authority, a certificate it signs for the broker
// at 127.0.0.1, and another authority, made by the openssl program; and the
// broker's password file (mosquitto_passwd) with "coater" and "reader".
struct Certificates {
  QTemporaryDir temp;
  QString dir, ca, cert, key, otherCa, passwords;
};

bool makeCertificates(Certificates& c) {
  if (!QFile::exists(VZR_OPENSSL_PATH) || !QFile::exists(VZR_MOSQUITTO_PASSWD_PATH)) {
    qWarning("openssl or mosquitto_passwd is missing: run scripts/setup.sh");
    return false;
  }
  c.dir = c.temp.path();
  c.ca = c.dir + "/ca.crt";
  c.cert = c.dir + "/broker.crt";
  c.key = c.dir + "/broker.key";
  c.otherCa = c.dir + "/other.crt";
  c.passwords = c.dir + "/passwords";
  const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  writeText(c.dir + "/san.cnf", "subjectAltName=IP:127.0.0.1\n");
  const bool made =
      run(VZR_OPENSSL_PATH, QStringList{"req", "-x509"} + ec +
                                QStringList{"-keyout", c.dir + "/ca.key", "-out", c.ca, "-days",
                                            "2", "-subj", "/CN=vzr test CA"}) &&
      run(VZR_OPENSSL_PATH, QStringList{"req", "-x509"} + ec +
                                QStringList{"-keyout", c.dir + "/other.key", "-out", c.otherCa,
                                            "-days", "2", "-subj", "/CN=another CA"}) &&
      run(VZR_OPENSSL_PATH, QStringList{"req"} + ec +
                                QStringList{"-keyout", c.key, "-out", c.dir + "/broker.csr",
                                            "-subj", "/CN=vzr test broker"}) &&
      run(VZR_OPENSSL_PATH,
          {"x509", "-req", "-in", c.dir + "/broker.csr", "-CA", c.ca, "-CAkey", c.dir + "/ca.key",
           "-CAcreateserial", "-out", c.cert, "-days", "2", "-extfile", c.dir + "/san.cnf"}) &&
      run(VZR_MOSQUITTO_PASSWD_PATH, {"-b", "-c", c.passwords, "coater", "s3cret-пароль"}) &&
      run(VZR_MOSQUITTO_PASSWD_PATH, {"-b", c.passwords, "reader", "r3ader"});
  // A broker started as root reads them as the user it becomes.
  QFile::setPermissions(c.dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                   QFileDevice::ExeOther);
  for (const QString& f : QDir(c.dir).entryList(QDir::Files))
    QFile::setPermissions(
        c.dir + "/" + f, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
  return made;
}

// The broker's listener with TLS by `c` and only the users of its password file.
std::string tlsBroker(const Certificates& c) {
  return QString("cafile %1\ncertfile %2\nkeyfile %3\nallow_anonymous false\npassword_file %4\n")
      .arg(c.ca, c.cert, c.key, c.passwords)
      .toStdString();
}

// The files mapped into a running process.
QByteArray mapsOf(const QProcess& p) {
  QFile f(QString("/proc/%1/maps").arg(p.processId()));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class MqttEndToEndTest : public QObject {
  Q_OBJECT

  // No test waits forever under a box the program shows on a loaded machine.
  vzr::test::StaleBoxCloser staleBoxes_;

  QTemporaryDir dir_;
  std::unique_ptr<vzr::sim::PtyMonitor> monitor_;
  int frames_ = 0;

  std::unique_ptr<MqttBroker> broker() {
    auto b = MqttBroker::start(VZR_MOSQUITTO_PATH);
    if (!b) qWarning("%s", b.failure().message.c_str());
    return b ? std::move(b).value() : nullptr;
  }
  // The program against a fresh simulated monitor, publishing to the
  // broker on `port`, or as vzr-extras.ini in `dataDir` says (port 0).
  std::unique_ptr<Application> program(int port, const QString& dataDir = {}) {
    // The former monitor goes first: it takes its link with it.
    monitor_.reset();
    vzr::sim::MonitorOptions o;
    o.link = dir_.filePath("monitor").toStdString();
    monitor_ = std::move(vzr::sim::PtyMonitor::create(o)).value();
    monitor_->start();
    vzr::CommandLine cl;
    cl.ports[1] = monitor_->devicePath();
    cl.dataDir = (dataDir.isEmpty() ? dir_.path() : dataDir).toStdString();
    if (port != 0) {
      cl.extras.mqtt = vzr::MqttTarget{"127.0.0.1", port};
      cl.extras.station = kStation;
    }
    auto app = std::make_unique<Application>(cl, cl.dataDir);
    if (!app->start().ok()) return nullptr;
    frames_ = 0;
    app->link().setFrameObserver([this] { ++frames_; });
    return app;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY2(QFile::exists(VZR_MOSQUITTO_PATH),
             "the mosquitto broker is missing: run scripts/setup.sh (Debian package mosquitto)");
  }

  void publishesEachFrameAndSaysOnlineAndOffline() {
    auto b = broker();
    QVERIFY(b);
    MqttSubscriber sub(b->port(), "vzr/e2e/#");
    QTRY_VERIFY_WITH_TIMEOUT(sub.subscribed(), 5000);
    auto app = program(b->port());
    QVERIFY(app);
    vzr::ProgramState& s = app->state();
    QTRY_COMPARE_WITH_TIMEOUT(lastStatus(sub), std::string("online"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(on(sub, "vzr/e2e/live").size() >= 20, 10000);

    // A run: its thickness, rate and flag go out too.
    s.program.LAYER_COUNT = s.program.NLAYER = 1;
    s.program.CUR_LAYER = 1;
    s.program.layer(1).THRESHOLD = 1000;
    s.program.layer(1).DENSITY = 1.0F;
    s.program.layer(1).KGF = 100.0F;
    app->core().runButtonClicked();
    QCOMPARE(s.RUNNING, 1);
    const std::size_t before = on(sub, "vzr/e2e/live").size();
    QTRY_VERIFY_WITH_TIMEOUT(on(sub, "vzr/e2e/live").size() >= before + 20, 10000);
    app->core().runButtonClicked();

    const auto live = on(sub, "vzr/e2e/live");
    const vzr::MqttPublisher::Stats st = app->core().liveValues()->stats();
    QCOMPARE(st.dropped, std::uint64_t{0});
    QCOMPARE(st.connects, std::uint64_t{1});
    qint64 seq = json(live.front())["seq"].toInteger();
    QCOMPARE(seq, qint64{1});
    bool sawRun = false;
    for (const auto& m : live) {
      const QJsonObject o = json(m);
      QVERIFY2(!o.isEmpty(), m.payload.c_str());
      QVERIFY(!m.retained);
      // Every frame, in order, none lost.
      QCOMPARE(o["seq"].toInteger(), seq++);
      QCOMPARE(o["station"].toString(), QString(kStation));
      QVERIFY(o["oscillating"].toBool());
      QCOMPARE(o["layer"].toInt(), 1);
      const double hz = o["frequency_hz"].toDouble();
      // The blank's 6 MHz as the frame can carry it: within one count's step
      // (about 0.23 Hz here) above it, at the first poll before any deposit.
      QVERIFY2(hz > 5999000.0 && hz <= 6000000.25, m.payload.c_str());
      QVERIFY(o["time"].toString().size() == 25);
      if (o["running"].toBool()) {
        sawRun = true;
        QVERIFY(o["thickness_a"].toDouble() >= 0.0);
        QVERIFY(o.contains("rate_a_s"));
      }
    }
    QVERIFY(sawRun);
    QCOMPARE(std::size_t(st.published), live.size());

    // The program ends: it says "offline", and the broker keeps it for whoever comes.
    app.reset();
    QTRY_COMPARE_WITH_TIMEOUT(lastStatus(sub), std::string("offline"), 5000);
    MqttSubscriber later(b->port(), "vzr/e2e/status");
    QTRY_VERIFY_WITH_TIMEOUT(!later.messages().empty(), 5000);
    QCOMPARE(later.messages().back().payload, std::string("offline"));
    QVERIFY(later.messages().back().retained);
  }

  // The monitor falls silent mid-run: each second of the silence is a live
  // message of the last frame's seq, with its age and no time to go; the
  // next frame goes on counting.
  void aSilentMonitorMidRunIsToldEachSecondWithoutATimeToGo() {
    auto b = broker();
    QVERIFY(b);
    MqttSubscriber sub(b->port(), "vzr/e2e/live");
    QTRY_VERIFY_WITH_TIMEOUT(sub.subscribed(), 5000);
    auto app = program(b->port());
    QVERIFY(app);
    vzr::ProgramState& s = app->state();
    s.program.LAYER_COUNT = s.program.NLAYER = 1;
    s.program.CUR_LAYER = 1;
    s.program.layer(1).THRESHOLD = 5000;
    s.program.layer(1).DENSITY = 1.0F;
    s.program.layer(1).KGF = 100.0F;
    app->core().runButtonClicked();
    QCOMPARE(s.RUNNING, 1);
    const auto last = [&sub] {
      const auto live = sub.messages();
      return live.empty() ? QJsonObject() : json(live.back());
    };
    QTRY_VERIFY_WITH_TIMEOUT(last()["seconds_to_go"].isDouble(), 10000);
    monitor_->setSilent(true);
    const auto silentSeconds = [&sub] {
      int n = 0;
      for (const auto& m : sub.messages()) n += json(m)["frame_age_ms"].toInteger() > 0;
      return n;
    };
    QTRY_VERIFY_WITH_TIMEOUT(silentSeconds() >= 2, 10000);
    monitor_->setSilent(false);
    QTRY_VERIFY_WITH_TIMEOUT(last()["frame_age_ms"].toInteger() == 0, 10000);
    app->core().runButtonClicked();

    const auto live = sub.messages();
    qint64 seq = 0;
    qint64 age = 0;
    int silent = 0;
    bool counting = false;  // the frame after the silence counted again
    for (const auto& m : live) {
      const QJsonObject o = json(m);
      QVERIFY2(o.contains("frame_age_ms"), m.payload.c_str());
      const qint64 a = o["frame_age_ms"].toInteger();
      if (a == 0) {
        // A frame: the next seq, also after a silence.
        QCOMPARE(o["seq"].toInteger(), seq + 1);
        seq = o["seq"].toInteger();
        if (age > 0) counting = o["running"].toBool() && o["to_go_a"].isDouble();
        age = 0;
        continue;
      }
      ++silent;
      QCOMPARE(o["seq"].toInteger(), seq);
      // The first more than a second after the frame, within the second
      // after that; the next ones a second apart (a loaded machine's timers
      // come late by some hundred ms).
      QVERIFY2(age == 0 ? a > 1000 && a < 2500 : a - age > 500 && a - age < 1500,
               m.payload.c_str());
      age = a;
      QVERIFY(o["running"].toBool());
      for (const char* key :
           {"to_go_a", "seconds_to_go", "seconds_to_go_mean", "thickness_when_shown_a"})
        QVERIFY2(o[key].isNull(), m.payload.c_str());
    }
    QCOMPARE(silent, silentSeconds());
    QVERIFY(counting);
    QCOMPARE(std::size_t(app->core().liveValues()->stats().published), live.size());
  }

  void theBrokerIsReachedWhenItComesAndAgainAfterARestart() {
    const int port = MqttBroker::freePort();
    auto app = program(port);
    QVERIFY(app);
    // No broker: the program polls on as ever.
    QTRY_VERIFY_WITH_TIMEOUT(frames_ >= 20, 10000);
    QCOMPARE(app->core().liveValues()->stats().connects, std::uint64_t{0});

    auto made = MqttBroker::startOn(VZR_MOSQUITTO_PATH, port);
    QVERIFY2(made.ok(), made.ok() ? "" : made.failure().message.c_str());
    auto b = std::move(made).value();
    MqttSubscriber sub(port, "vzr/e2e/#");
    QTRY_VERIFY_WITH_TIMEOUT(sub.subscribed(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(on(sub, "vzr/e2e/live").size() >= 5, 20000);

    b->kill();
    const int framesAtKill = frames_;
    QTRY_VERIFY_WITH_TIMEOUT(!app->core().liveValues()->stats().connected, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(frames_ >= framesAtKill + 20, 10000);
    QVERIFY(b->restart().ok());
    MqttSubscriber again(port, "vzr/e2e/#");
    QTRY_VERIFY_WITH_TIMEOUT(again.subscribed(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(on(again, "vzr/e2e/live").size() >= 5, 20000);
    QCOMPARE(lastStatus(again), std::string("online"));
    QCOMPARE(app->core().liveValues()->stats().connects, std::uint64_t{2});
  }

  void aFrozenBrokerHoldsNeitherThePollNorTheExit() {
    auto b = broker();
    QVERIFY(b);
    auto app = program(b->port());
    QVERIFY(app);
    QTRY_VERIFY_WITH_TIMEOUT(app->core().liveValues()->stats().connected, 5000);
    b->freeze();
    const int framesAtFreeze = frames_;
    QTRY_VERIFY_WITH_TIMEOUT(frames_ >= framesAtFreeze + 30, 10000);
    b->thaw();
    MqttSubscriber sub(b->port(), "vzr/e2e/live");
    QTRY_VERIFY_WITH_TIMEOUT(sub.subscribed(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(sub.messages().size() >= 5, 20000);

    // Frozen again, the exit does not wait for it beyond its bound.
    b->freeze();
    QElapsedTimer t;
    t.start();
    app.reset();
    QVERIFY2(t.elapsed() < 10000, "the exit waited on the frozen broker");
    b->thaw();
  }

  void whatOthersPublishChangesNothing() {
    auto b = broker();
    QVERIFY(b);
    auto app = program(b->port());
    QVERIFY(app);
    QTRY_VERIFY_WITH_TIMEOUT(app->core().liveValues()->stats().connected, 5000);
    const vzr::MainControls before = app->core().controls();
    const float kcal = app->state().KCAL;
    MqttSubscriber other(b->port(), "nothing/#");
    QTRY_VERIFY_WITH_TIMEOUT(other.subscribed(), 5000);
    for (const char* topic : {"vzr/e2e/live", "vzr/e2e/status", "vzr/e2e/command", "#x"})
      other.publish(topic, "{\"running\":true,\"layer\":7,\"kcal\":0}");
    QTest::qWait(500);
    QCOMPARE(app->state().RUNNING, std::int16_t{0});
    QCOMPARE(app->state().program.CUR_LAYER, std::int16_t{1});
    QCOMPARE(app->state().KCAL, kcal);
    QCOMPARE(app->core().controls().Command1, before.Command1);
  }

  void theClientLibraryIsLoadedOnlyForLiveValues() {
    auto m = vzr::sim::PtyMonitor::create(vzr::sim::MonitorOptions{});
    QVERIFY(m);
    const std::unique_ptr<vzr::sim::PtyMonitor> monitor = std::move(m).value();
    monitor->start();
    QProcess p;
    p.setProgram(VZR_PROGRAM_PATH);
    p.setArguments({"--port", QString("1=%1").arg(QString::fromStdString(monitor->devicePath())),
                    "-platform", "offscreen", "--data-dir", dir_.path()});
    p.start();
    QVERIFY(p.waitForStarted());
    // Polling: start-up and the window are done.
    QTRY_VERIFY_WITH_TIMEOUT(monitor->requests() >= 2, 10000);
    const QByteArray maps = mapsOf(p);
    p.kill();
    QVERIFY(p.waitForFinished(5000));
    QVERIFY(maps.contains("libQt6Widgets"));
    QVERIFY2(!maps.contains("libmosquitto"), "the MQTT library is loaded without live values");
    QVERIFY(!maps.contains("libssl"));
  }

  void aHugePacketFromTheBrokerCostsTheProgramNoMemory() {
    // The program subscribes to nothing, so a broker has nothing to send it
    // but a few bytes a packet. This one answers the first connection, then
    // starts a PUBLISH of 256 MiB (the most MQTT can say) and sends its
    // bytes as fast as the program takes them.
    constexpr std::uint64_t kHuge = (std::uint64_t{1} << 28) - 1;
    std::atomic<std::uint64_t> sent{0};
    std::atomic<bool> connected{false};
    std::atomic<bool> finished{false};
    auto made = ScriptedBroker::start([&](BrokerConnection& c, int index) {
      if (c.readPacket().empty()) return;
      c.send(ScriptedBroker::connack(0));
      if (index == 0) {
        for (int i = 0; i < 1500 && !connected.load(); ++i) QThread::msleep(20);
        c.send(std::string{'\x30', '\xFF', '\xFF', '\xFF', '\x7F'});
        sent.store(c.sendZeros(kHuge));
        finished.store(true);
      }
      c.waitClosed(30000);
    });
    QVERIFY(made.ok());
    ScriptedBroker& broker = **made;
    QProcess p;
    p.setProgram(VZR_PROGRAM_PATH);
    p.setArguments({"--simulate", "--mqtt", QString("127.0.0.1:%1").arg(broker.port()), "-platform",
                    "offscreen", "--data-dir", dir_.path()});
    p.start();
    QVERIFY(p.waitForStarted());
    const int pid = static_cast<int>(p.processId());
    QTRY_VERIFY_WITH_TIMEOUT(broker.connections() >= 1, 10000);
    // Started up and connected: the memory it needs for its work.
    QTest::qWait(1500);
    const std::uint64_t before = vzr::test::residentMemory(pid).peak;
    QVERIFY(before > 0);
    connected.store(true);
    QTRY_VERIFY_WITH_TIMEOUT(finished.load(), 30000);
    const std::uint64_t peak = vzr::test::residentMemory(pid).peak;
    qInfo("peak resident set %llu -> %llu bytes; %llu bytes of the packet sent",
          static_cast<unsigned long long>(before), static_cast<unsigned long long>(peak),
          static_cast<unsigned long long>(sent.load()));
    QVERIFY2(peak < before + (std::uint64_t{16} << 20),
             "the program's memory grew with the packet");
    QVERIFY2(sent.load() < (std::uint64_t{16} << 20), "the program took in the packet's bytes");
    // The connection is given up and made again.
    QTRY_VERIFY_WITH_TIMEOUT(broker.connections() >= 2, 20000);
    p.kill();
    QVERIFY(p.waitForFinished(5000));
  }

  void aUserAndPasswordFromAFileGoThroughTls() {
    QTemporaryDir data;
    Certificates c;
    QVERIFY(makeCertificates(c));
    writeText(c.dir + "/password", "s3cret-пароль\n");
    const auto made = MqttBroker::startOn(VZR_MOSQUITTO_PATH, MqttBroker::freePort(), tlsBroker(c));
    QVERIFY2(made.ok(), made.ok() ? "" : made.failure().message.c_str());
    MqttBroker& b = **made;
    writeText(data.filePath("vzr-extras.ini"),
              QString("mqtt = 127.0.0.1:%1\nstation = e2e\nmqtt_user = coater\n"
                      "mqtt_password_file = %2/password\nmqtt_ca_file = %3\n")
                  .arg(b.port())
                  .arg(c.dir, c.ca));
    MqttSubscriber sub(b.port(), "vzr/e2e/#", {"reader", "r3ader", c.ca.toStdString()});
    QTRY_VERIFY_WITH_TIMEOUT(sub.subscribed(), 5000);
    auto app = program(0, data.path());
    QVERIFY(app);
    QTRY_COMPARE_WITH_TIMEOUT(lastStatus(sub), std::string("online"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(on(sub, "vzr/e2e/live").size() >= 10, 10000);
    QCOMPARE(app->core().liveValues()->stats().connects, std::uint64_t{1});
    QVERIFY(!notice());
    // A client without the authority's word gets nothing from the listener.
    MqttSubscriber plain(b.port(), "vzr/e2e/#", {"reader", "r3ader", ""});
    QTest::qWait(1000);
    QVERIFY(!plain.subscribed());
  }

  void whatStandsInTheWayOfTheBrokerIsTold() {
    Certificates c;
    QVERIFY(makeCertificates(c));
    writeText(c.dir + "/password", "s3cret-пароль\n");
    writeText(c.dir + "/wrong", "s3cret\n");
    const auto made = MqttBroker::startOn(VZR_MOSQUITTO_PATH, MqttBroker::freePort(), tlsBroker(c));
    QVERIFY2(made.ok(), made.ok() ? "" : made.failure().message.c_str());
    const int port = (*made)->port();
    struct Case {
      const char* what;
      QString settings;
      const char* reason;
    } cases[] = {
        {"a wrong password",
         QString("mqtt = 127.0.0.1:%1\nmqtt_user = coater\nmqtt_password_file = %2/wrong\n"
                 "mqtt_ca_file = %3\n")
             .arg(port)
             .arg(c.dir, c.ca),
         "брокер не принял имя пользователя или пароль"},
        {"plain MQTT at the TLS port", QString("mqtt = 127.0.0.1:%1\n").arg(port),
         "если он ждёт TLS, задайте mqtt_ca_file"},
        {"another authority",
         QString("mqtt = 127.0.0.1:%1\nmqtt_ca_file = %2\n").arg(port).arg(c.otherCa),
         "не подтверждается центром сертификации"},
        {"a name the certificate does not hold",
         QString("mqtt = localhost:%1\nmqtt_ca_file = %2\n").arg(port).arg(c.ca),
         "выдан не на имя «localhost»"},
    };
    for (const auto& k : cases) {
      qInfo("%s", k.what);
      QTemporaryDir data;
      writeText(data.filePath("vzr-extras.ini"), k.settings);
      auto app = program(0, data.path());
      QVERIFY(app);
      QTRY_VERIFY_WITH_TIMEOUT(notice(), 10000);
      const QString text = notice()->text();
      QVERIFY2(text.contains(QString::fromUtf8(k.reason)), qPrintable(text));
      QVERIFY2(!text.contains("s3cret"), qPrintable(text));
      QCOMPARE(app->core().liveValues()->stats().connects, std::uint64_t{0});
      app.reset();
      QTRY_VERIFY(!notice());
    }
  }

  void credentialsOnTheCommandLineAreRefused() {
    QProcess p;
    p.setProgram(VZR_PROGRAM_PATH);
    p.setArguments({"--simulate", "--mqtt", "coater:s3cret@127.0.0.1", "-platform", "offscreen",
                    "--data-dir", dir_.path()});
    p.start();
    QVERIFY(p.waitForFinished(10000));
    QVERIFY(p.exitCode() != 0);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains("mqtt_password_file"), qPrintable(err));
    QVERIFY2(!err.contains("s3cret"), qPrintable(err));
  }

  void theLastWillSaysOfflineWhenTheProgramDies() {
    auto b = broker();
    QVERIFY(b);
    MqttSubscriber sub(b->port(), "vzr/will/status");
    QTRY_VERIFY_WITH_TIMEOUT(sub.subscribed(), 5000);
    QProcess p;
    p.setProgram(VZR_PROGRAM_PATH);
    p.setArguments({"--simulate", "--mqtt", QString("127.0.0.1:%1").arg(b->port()), "--station",
                    "will", "-platform", "offscreen", "--data-dir", dir_.path()});
    p.start();
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!sub.messages().empty() && sub.messages().back().payload == "online",
                             10000);
    QVERIFY(mapsOf(p).contains("libmosquitto"));
    ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    QVERIFY(p.waitForFinished(5000));
    QTRY_VERIFY_WITH_TIMEOUT(sub.messages().back().payload == "offline", 10000);
  }
};

QTEST_MAIN(MqttEndToEndTest)
#include "mqtt_e2e_test.moc"
