// Typing during a real run: the program measures a layer against the
// simulated monitor with the threshold alert, the run records, live values
// to a real MQTT broker and the Modbus server on, while the operator retypes
// the running layer's threshold digit by digit and K with a stray letter,
// with real keys in the real window. Only what was committed reaches the
// alert, runs.csv, the broker and the Modbus registers.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "editor/field_input.h"
#include "gui/application.h"
#include "sim/pty_monitor.h"
#include "support/box_answerer.h"
#include "support/csv_rows.h"
#include "support/mqtt_broker.h"

using vzr::gui::Application;
using vzr::test::MqttBroker;
using vzr::test::MqttSubscriber;

class TypingEndToEndTest : public QObject {
  Q_OBJECT

 private slots:
  void onlyCommittedValuesRaiseAlertsAndReachTheRecords() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY2(QFile::exists(VZR_MOSQUITTO_PATH),
             "the mosquitto broker is missing: run scripts/setup.sh (Debian package mosquitto)");
    auto made = MqttBroker::start(VZR_MOSQUITTO_PATH);
    QVERIFY2(made.ok(), made.ok() ? "" : made.failure().message.c_str());
    auto broker = std::move(made).value();
    MqttSubscriber sub(broker->port(), "vzr/typing/event");
    QTRY_VERIFY_WITH_TIMEOUT(sub.subscribed(), 5000);

    vzr::sim::MonitorOptions o;
    o.crystal.rate = 60.0;  // Å/s
    o.link = dir.filePath("monitor").toStdString();
    auto mon = std::move(vzr::sim::PtyMonitor::create(o)).value();
    mon->start();

    const QString logs = dir.filePath("logs");
    auto cl = vzr::parseCommandLine(
        {"--port", "1=" + mon->devicePath(), "--data-dir", dir.path().toStdString(), "--alert-at",
         "80", "--run-log", logs.toStdString(), "--mqtt",
         "127.0.0.1:" + std::to_string(broker->port()), "--station", "typing", "--modbus",
         "127.0.0.1:" + std::to_string(MqttBroker::freePort())});
    QVERIFY2(cl.ok(), cl.ok() ? "" : cl.failure().message.c_str());
    Application app(*cl, cl->dataDir);
    QVERIFY(app.start().ok());
    QVERIFY(app.core().modbusServer() != nullptr);
    vzr::ProgramState& s = app.state();
    s.program.LAYER_COUNT = s.program.NLAYER = 1;
    s.program.CUR_LAYER = 1;
    vzr::LayerRecord& layer = s.program.layer(1);
    layer.THRESHOLD = 600;
    layer.DENSITY = o.crystal.density;
    layer.KGF = o.crystal.kgf;
    layer.MATERIAL = "TiO2";
    app.core().showTab();
    app.view().render();
    QTRY_COMPARE_WITH_TIMEOUT(s.GENERATION, vzr::kTrue, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(app.core().liveValues()->stats().connected, 5000);

    QWidget* shownThreshold = app.view().widget("Text17");
    const QColor white(255, 255, 255);
    auto* button = qobject_cast<QPushButton*>(app.view().widget("Command1"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(s.RUNNING, 1);
    QTRY_VERIFY_WITH_TIMEOUT(s.THICKNESS > 60.0, 3000);

    // The threshold retyped digit by digit: at "6" the layer is far past 80 %
    // of 6 Å, but nothing is taken before Enter.
    auto* cell = qobject_cast<QLineEdit*>(app.view().widget("tabporthic", 1));
    QTest::mouseClick(cell, Qt::LeftButton);
    cell->selectAll();
    for (const char key : std::string("650")) {
      QTest::keyClick(cell, key);
      QTest::qWait(250);  // frames come and go meanwhile
      QCOMPARE(int(layer.THRESHOLD), 600);
      QCOMPARE(shownThreshold->palette().color(QPalette::Base), white);
      QCOMPARE(app.core().modbusServer()->values().thresholdA, 600);
    }
    QTest::keyClick(cell, Qt::Key_Return);
    QCOMPARE(int(layer.THRESHOLD), 650);

    // K retyped with a stray letter and left: refused, K and the thickness
    // go on as they were.
    vzr::test::BoxAnswerer boxes;
    const float kcal = s.KCAL;
    auto* k = qobject_cast<QLineEdit*>(app.view().widget("Text10"));
    QTest::mouseClick(k, Qt::LeftButton);
    k->selectAll();
    const double before = s.THICKNESS;
    QTest::keyClicks(k, "1.7f5");
    QTest::keyClick(k, Qt::Key_Tab);
    QTRY_COMPARE(boxes.titles, QStringList{QString::fromUtf8(vzr::kValueRefusedTitle.data())});
    QCOMPARE(s.KCAL, kcal);
    QVERIFY(s.THICKNESS >= before);
    QCOMPARE(k->text(), QString("1.75"));

    // The alerts of the committed threshold: amber at 520 Å, red at 650 Å.
    QTRY_COMPARE_WITH_TIMEOUT(shownThreshold->palette().color(QPalette::Base), QColor(255, 191, 0),
                              12000);
    QVERIFY(s.THICKNESS >= 520.0);
    QTRY_COMPARE_WITH_TIMEOUT(shownThreshold->palette().color(QPalette::Base), QColor(255, 0, 0),
                              5000);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(s.RUNNING, 0);

    // The broker: the two alerts of 650 Å, nothing of 6 or 65.
    QTRY_VERIFY_WITH_TIMEOUT(sub.messages().size() >= 2, 5000);
    QTest::qWait(300);
    const auto events = sub.messages();
    QCOMPARE(events.size(), std::size_t{2});
    const int percents[] = {80, 100};
    for (std::size_t i = 0; i < events.size(); ++i) {
      const QJsonObject e =
          QJsonDocument::fromJson(QByteArray::fromStdString(events[i].payload)).object();
      QCOMPARE(e["threshold_a"].toInt(), 650);
      QCOMPARE(e["percent"].toInt(), percents[i]);
    }

    // runs.csv: the two alert lines of 650 Å and the stop (which gives the
    // run's values at its start).
    QJsonArray rows;
    QTRY_VERIFY_WITH_TIMEOUT(
        (rows = vzr::test::csvRowsByPython(QDir(logs).filePath("runs.csv"))).size() == 3, 5000);
    QStringList seen;
    for (const auto& row : rows) {
      const QJsonObject r = row.toObject();
      seen << r["event"].toString() + " " + r["alert_pct"].toString() + " " +
                  r["threshold_a"].toString();
    }
    QCOMPARE(seen, (QStringList{"alert 80 650", "alert 100 650", "stop  600"}));
  }
};

QTEST_MAIN(TypingEndToEndTest)
#include "typing_e2e_test.moc"
