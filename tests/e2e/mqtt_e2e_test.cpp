// The live values against a real MQTT broker on a loopback port: the
// program (Qt serial link, event loop, core) polls the simulated monitor and
// publishes each frame; the test subscribes like a plant system would. The
// broker is stopped, restarted and frozen under it, and the program as a
// child process is killed to see its last will. A program without live
// values does not load the MQTT library at all.
#include <signal.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <string>

#include "gui/application.h"
#include "sim/pty_monitor.h"
#include "support/mqtt_broker.h"
#include "support/stale_box_closer.h"

using vzr::gui::Application;
using vzr::test::MqttBroker;
using vzr::test::MqttSubscriber;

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
  std::unique_ptr<Application> program(int port) {
    // The former monitor goes first: it takes its link with it.
    monitor_.reset();
    vzr::sim::MonitorOptions o;
    o.link = dir_.filePath("monitor").toStdString();
    monitor_ = std::move(vzr::sim::PtyMonitor::create(o)).value();
    monitor_->start();
    vzr::CommandLine cl;
    cl.ports[1] = monitor_->devicePath();
    cl.dataDir = dir_.path().toStdString();
    cl.extras.mqtt = vzr::MqttTarget{"127.0.0.1", port};
    cl.extras.station = kStation;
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
