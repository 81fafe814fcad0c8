// The threshold alert end to end: the program, started with --alert-at and
// live values from its command line, measures a layer against the simulated
// monitor on a pseudo-terminal; the threshold display turns amber and then
// red, each crossing goes out as an event to a real MQTT broker, the live
// values carry the time to go, and the run goes on to its stop.
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gui/application.h"
#include "sim/pty_monitor.h"
#include "support/mqtt_broker.h"
#include "support/stale_box_closer.h"

using vzr::gui::Application;
using vzr::test::MqttBroker;
using vzr::test::MqttSubscriber;

namespace {

QJsonObject json(const MqttSubscriber::Message& m) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(m.payload)).object();
}

std::vector<MqttSubscriber::Message> on(const MqttSubscriber& sub, const std::string& topic) {
  std::vector<MqttSubscriber::Message> out;
  for (auto& m : sub.messages())
    if (m.topic == topic) out.push_back(m);
  return out;
}

}  // namespace

class AlertEndToEndTest : public QObject {
  Q_OBJECT

  // No test waits forever under a box the program shows on a loaded machine.
  vzr::test::StaleBoxCloser staleBoxes_;

 private slots:
  void theAlertFiresInARealRun() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY2(QFile::exists(VZR_MOSQUITTO_PATH),
             "the mosquitto broker is missing: run scripts/setup.sh (Debian package mosquitto)");
    auto made = MqttBroker::start(VZR_MOSQUITTO_PATH);
    QVERIFY2(made.ok(), made.ok() ? "" : made.failure().message.c_str());
    auto broker = std::move(made).value();
    MqttSubscriber sub(broker->port(), "vzr/e2e/#");
    QTRY_VERIFY_WITH_TIMEOUT(sub.subscribed(), 5000);

    vzr::sim::MonitorOptions o;
    o.crystal.rate = 5.0;  // Å/s
    o.link = dir.filePath("monitor").toStdString();
    auto mon = std::move(vzr::sim::PtyMonitor::create(o)).value();
    mon->start();

    const std::string port = std::to_string(broker->port());
    auto cl = vzr::parseCommandLine({"--port", "1=" + mon->devicePath(), "--data-dir",
                                     dir.path().toStdString(), "--alert-at", "50", "--mqtt",
                                     "127.0.0.1:" + port, "--station", "e2e"});
    QVERIFY2(cl.ok(), cl.ok() ? "" : cl.failure().message.c_str());
    Application app(*cl, cl->dataDir);
    QVERIFY(app.start().ok());
    vzr::ProgramState& s = app.state();
    s.program.LAYER_COUNT = s.program.NLAYER = 1;
    s.program.CUR_LAYER = 1;
    vzr::LayerRecord& layer = s.program.layer(1);
    layer.THRESHOLD = 20;  // 50 % after about 2 s, 100 % after about 4 s
    layer.DENSITY = o.crystal.density;
    layer.KGF = o.crystal.kgf;
    layer.MATERIAL = "TiO2";
    app.core().showTab();
    app.view().render();
    QTRY_COMPARE_WITH_TIMEOUT(s.GENERATION, vzr::kTrue, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(app.core().liveValues()->stats().connected, 5000);

    QWidget* threshold = app.view().widget("Text17");
    auto* button = qobject_cast<QPushButton*>(app.view().widget("Command1"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(s.RUNNING, 1);
    QTRY_COMPARE_WITH_TIMEOUT(threshold->palette().color(QPalette::Base), QColor(255, 191, 0),
                              6000);
    QVERIFY(s.THICKNESS >= 10.0 && s.THICKNESS < 20.0);
    QTRY_COMPARE_WITH_TIMEOUT(threshold->palette().color(QPalette::Base), QColor(255, 0, 0), 6000);
    QVERIFY(s.THICKNESS >= 20.0);
    // Past the threshold the run goes on: the program never stops it.
    const double atRed = s.THICKNESS;
    QTest::qWait(1000);
    QCOMPARE(s.RUNNING, 1);
    QVERIFY(s.THICKNESS > atRed + 2.0);
    QTRY_VERIFY_WITH_TIMEOUT(on(sub, "vzr/e2e/event").size() >= 2, 5000);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(s.RUNNING, 0);
    QCOMPARE(threshold->palette().color(QPalette::Base), QColor(255, 255, 255));

    // One event for each crossing, in order.
    const auto events = on(sub, "vzr/e2e/event");
    QCOMPARE(events.size(), std::size_t{2});
    const int percents[] = {50, 100};
    for (std::size_t i = 0; i < 2; ++i) {
      const QJsonObject e = json(events[i]);
      QVERIFY2(!e.isEmpty(), events[i].payload.c_str());
      QVERIFY(!events[i].retained);
      QCOMPARE(e["event"].toString(), QString("threshold_alert"));
      QCOMPARE(e["station"].toString(), QString("e2e"));
      QCOMPARE(e["layer"].toInt(), 1);
      QCOMPARE(e["material"].toString(), QString("TiO2"));
      QCOMPARE(e["threshold_a"].toInt(), 20);
      QCOMPARE(e["percent"].toInt(), percents[i]);
      QVERIFY2(e["thickness_a"].toDouble() >= 0.2 * percents[i], events[i].payload.c_str());
      QVERIFY(e["time"].toString().size() == 25);
    }

    // The live values of the run carry the time to go; outside it null.
    bool sawFigures = false;
    bool sawNull = false;
    for (const auto& m : on(sub, "vzr/e2e/live")) {
      const QJsonObject f = json(m);
      QVERIFY2(f.contains("to_go_a") && f.contains("seconds_to_go") &&
                   f.contains("seconds_to_go_mean") && f.contains("thickness_when_shown_a"),
               m.payload.c_str());
      if (!f["running"].toBool()) {
        sawNull = true;
        QVERIFY2(f["to_go_a"].isNull() && f["seconds_to_go"].isNull(), m.payload.c_str());
        continue;
      }
      const double thickness = f["thickness_a"].toDouble();
      if (thickness < 15.0 && f["rate_a_s"].toDouble() > 1.0) {
        sawFigures = true;
        QVERIFY2(std::abs(f["to_go_a"].toDouble() - (20.0 - thickness)) < 0.11, m.payload.c_str());
        QVERIFY2(f["seconds_to_go"].isDouble() && f["thickness_when_shown_a"].isDouble(),
                 m.payload.c_str());
      }
    }
    QVERIFY(sawFigures);
    QVERIFY(sawNull);
  }
};

QTEST_MAIN(AlertEndToEndTest)
#include "alert_e2e_test.moc"
