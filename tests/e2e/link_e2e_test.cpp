// The real program path (Qt serial link, termios on a pseudo-terminal, the
// event loop, the core and the view) against a device on the other end of a
// pseudo-terminal: either a bare one the test drives byte by byte, or the
// simulated monitor.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>
#include <memory>
#include <vector>

#include "gui/application.h"
#include "sim/pty_monitor.h"
#include "support/bare_pty.h"
#include "support/stale_box_closer.h"

using vzr::gui::Application;
using vzr::test::BarePty;

namespace {

QColor background(QWidget* w) {
  return w->palette().color(QPalette::Window);
}

}  // namespace

class LinkEndToEndTest : public QObject {
  Q_OBJECT

  // No test waits forever under a box the program shows on a loaded machine.
  vzr::test::StaleBoxCloser staleBoxes_;

  std::unique_ptr<Application> startOn(const std::string& device) {
    vzr::CommandLine cl;
    cl.ports[1] = device;
    cl.dataDir = dir_.path().toStdString();
    auto app = std::make_unique<Application>(cl, cl.dataDir);
    if (!app->start().ok()) return nullptr;
    return app;
  }
  std::unique_ptr<vzr::sim::PtyMonitor> monitor() {
    vzr::sim::MonitorOptions o;
    o.link = dir_.filePath("monitor").toStdString();
    auto m = vzr::sim::PtyMonitor::create(o);
    if (!m) return nullptr;
    auto mon = std::move(m).value();
    mon->start();
    return mon;
  }
  static QLabel* label(Application& app, const char* name) {
    return qobject_cast<QLabel*>(app.view().widget(name));
  }

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  void sendsExactlyTheRequestTenTimesASecond() {
    BarePty pty;
    auto app = startOn(pty.path());
    QVERIFY(app);
    std::vector<std::uint8_t> bytes;
    std::vector<qint64> arrivals;
    QElapsedTimer clock;
    clock.start();
    pty.read();
    while (clock.elapsed() < 1550) {
      QTest::qWait(5);
      const auto got = pty.read();
      if (!got.empty()) arrivals.push_back(clock.elapsed());
      bytes.insert(bytes.end(), got.begin(), got.end());
    }
    QVERIFY2(bytes.size() % 2 == 0, "requests are whole pairs");
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
      QCOMPARE(int(bytes[i]), 0x0F);
      QCOMPARE(int(bytes[i + 1]), 0x01);
    }
    // 1.5 s of polling at 100 ms: 15 requests, give or take the edges and a
    // loaded machine's late ticks.
    QVERIFY2(bytes.size() / 2 >= 12 && bytes.size() / 2 <= 17,
             qPrintable(QString::number(bytes.size() / 2)));
    const double mean = double(arrivals.back() - arrivals.front()) / double(arrivals.size() - 1);
    QVERIFY2(mean > 85 && mean < 115, qPrintable(QString::number(mean)));
  }

  void showsTheFrequencyOfAKnownCount() {
    BarePty pty;
    auto app = startOn(pty.path());
    QVERIFY(app);
    // Answer every request with status 0x04 and count 0, then with the highest count.
    for (std::vector<std::uint8_t> frame :
         {std::vector<std::uint8_t>{0x04, 0, 0, 0}, {0x04, 0xFF, 0xFF, 0xFF}}) {
      const QString expected = frame[1] == 0 ? "009378365.37" : "004689182.83";
      QTRY_VERIFY_WITH_TIMEOUT(
          [&] {
            if (!pty.read().empty()) pty.write(frame);
            return label(*app, "labfreq")->text() == expected;
          }(),
          2000);
    }
    QCOMPARE(background(label(*app, "gener")), QColor(240, 240, 240));
  }

  void tellsTheOperatorWhenNothingAnswers() {
    BarePty pty;
    auto app = startOn(pty.path());
    QVERIFY(app);
    QString text;
    QString title;
    bool plain = false;
    // The box is modal: look at it and close it from inside its own loop.
    QTimer::singleShot(2300, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        text = box->text();
        title = box->windowTitle();
        // Shown as written, with one bare OK button.
        plain = box->textFormat() == Qt::PlainText && box->buttons().size() == 1 &&
                box->button(QMessageBox::Ok)->icon().isNull();
        box->accept();
      }
    });
    QTest::qWait(2600);
    QCOMPARE(text, QString("NO RESPONSE FROM VZR-40/50 "));
    QCOMPARE(title, QString("CONECTION FILED"));
    QVERIFY(plain);
    QCOMPARE(app->state().GENERATION, vzr::kFalse);
  }

  void blinksWhenTheCrystalStopsAndRecovers() {
    auto mon = monitor();
    QVERIFY(mon);
    auto app = startOn(mon->devicePath());
    QVERIFY(app);
    QLabel* gener = label(*app, "gener");
    QTRY_COMPARE_WITH_TIMEOUT(app->state().GENERATION, vzr::kTrue, 2000);
    mon->setStopped(true);
    QTRY_COMPARE_WITH_TIMEOUT(background(gener), QColor(255, 0, 0), 2000);
    QTRY_COMPARE_WITH_TIMEOUT(background(gener), QColor(240, 240, 240), 2000);
    QCOMPARE(app->state().GENERATION, vzr::kFalse);
    mon->setStopped(false);
    QTRY_COMPARE_WITH_TIMEOUT(app->state().GENERATION, vzr::kTrue, 1000);
    QCOMPARE(background(gener), QColor(240, 240, 240));
  }

  void silenceIsShownAndAnswersResume() {
    auto mon = monitor();
    QVERIFY(mon);
    auto app = startOn(mon->devicePath());
    QVERIFY(app);
    QTRY_COMPARE_WITH_TIMEOUT(app->state().GENERATION, vzr::kTrue, 2000);
    mon->setSilent(true);
    QTRY_COMPARE_WITH_TIMEOUT(app->state().GENERATION, vzr::kFalse, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(background(label(*app, "gener")), QColor(255, 0, 0), 2000);
    mon->setSilent(false);
    QTRY_COMPARE_WITH_TIMEOUT(app->state().GENERATION, vzr::kTrue, 1000);
    QVERIFY(QApplication::activeModalWidget() == nullptr);  // no message after the first frame
  }

  void badInputNeverEndsTheProgram() {
    auto mon = monitor();
    QVERIFY(mon);
    mon->setGarbageFraction(0.4);
    mon->setShortFrameFraction(0.3);
    auto app = startOn(mon->devicePath());
    QVERIFY(app);
    QRegularExpression shape("^\\d{9}\\.\\d\\d$");
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1500) {
      QTest::qWait(20);
      const QString f = label(*app, "labfreq")->text();
      QVERIFY2(f.isEmpty() || shape.match(f).hasMatch(), qPrintable(f));
    }
    QVERIFY(mon->answered() > 5);
  }

  void unpluggedDeviceIsReleasedAndComesBack() {
    auto mon = monitor();
    QVERIFY(mon);
    auto app = startOn(mon->devicePath());
    QVERIFY(app);
    QTRY_COMPARE_WITH_TIMEOUT(app->state().GENERATION, vzr::kTrue, 2000);
    mon->hangUp();
    QTRY_VERIFY_WITH_TIMEOUT(app->link().detached(), 2000);
    QVERIFY(app->link().isOpen());  // the rest of the program still sees an open port
    QWidget* selector = app->view().widget("Combo3");
    const QString device = QString::fromStdString(mon->devicePath());
    QVERIFY2(selector->toolTip().contains("ожидание"), qPrintable(selector->toolTip()));
    QCOMPARE(app->core().controls().Combo3.background, vzr::colours::kGreen);
    QTRY_COMPARE_WITH_TIMEOUT(app->state().GENERATION, vzr::kFalse, 3000);
    // While released, the process does not spin on the dead device.
    const std::clock_t before = std::clock();
    QTest::qWait(1000);
    const double cpu = double(std::clock() - before) / CLOCKS_PER_SEC;
    QVERIFY2(cpu < 0.5, qPrintable(QString::number(cpu)));
    QVERIFY(mon->reattach().ok());
    QTRY_VERIFY_WITH_TIMEOUT(!app->link().detached(), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(app->state().GENERATION, vzr::kTrue, 2000);
    QCOMPARE(selector->toolTip(), "Порт 1: " + device);
  }

 private:
  QTemporaryDir dir_;
};

QTEST_MAIN(LinkEndToEndTest)
#include "link_e2e_test.moc"
