// One program per data folder: a second start on a folder in use (a double
// click while the first measures) ends before it opens the monitor's port,
// the Modbus port, the run log or the broker, so the first keeps them all
// and its station stays online. Another folder is another monitor, and a
// killed program leaves its folder free.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>

#include "app/folder_lock.h"
#include "support/bare_pty.h"
#include "support/mqtt_broker.h"

using vzr::test::BarePty;
using vzr::test::MqttBroker;
using vzr::test::MqttSubscriber;

namespace {

// Polls `done` until it holds or `ms` pass (a guard against a hang, not a
// measure of speed).
bool within(int ms, const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QTest::qWait(10);
  }
  return true;
}

// Something takes TCP connections on the loopback port.
bool listening(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return connected;
}

QString modbusAt(int port) {
  return QString("127.0.0.1:%1").arg(port);
}

std::vector<std::string> statusesOf(const MqttSubscriber& sub) {
  std::vector<std::string> out;
  for (const auto& m : sub.messages())
    if (m.topic == "vzr/lock/status") out.push_back(m.payload);
  return out;
}

}  // namespace

class FolderLockTest : public QObject {
  Q_OBJECT

  static void start(QProcess& p, const QStringList& args, const QString& dataDir) {
    p.setProgram(VZR_PROGRAM_PATH);
    p.setArguments(args + QStringList{"-platform", "offscreen", "--data-dir", dataDir});
    p.start();
    QVERIFY(p.waitForStarted());
  }
  // A program that has got past the folder's lock and through start-up: its
  // Modbus port takes connections.
  static void startServing(QProcess& p, const QString& dataDir, int port) {
    start(p, {"--simulate", "--modbus", modbusAt(port)}, dataDir);
    QVERIFY2(within(10000, [&] { return listening(port) || p.state() != QProcess::Running; }) &&
                 p.state() == QProcess::Running,
             p.readAllStandardError().constData());
  }
  static void kill(QProcess& p, int sig) {
    ::kill(static_cast<pid_t>(p.processId()), sig);
    QVERIFY2(p.waitForFinished(10000), "the program did not end");
  }
  QString refusal(const QTemporaryDir& d) const {
    return QString::fromStdString("vzr: " + vzr::folderInUseText(d.path().toStdString()));
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid() && other_.isValid() && runLog_.isValid());
    QVERIFY2(QFile::exists(VZR_MOSQUITTO_PATH),
             "the mosquitto broker is missing: run scripts/setup.sh (Debian package mosquitto)");
  }

  void aSecondProgramOnTheFolderEndsBeforeItOpensAnything() {
    auto b = MqttBroker::start(VZR_MOSQUITTO_PATH);
    QVERIFY2(b, b ? "" : b.failure().message.c_str());
    const int brokerPort = (*b)->port();
    MqttSubscriber sub(brokerPort, "vzr/lock/#");
    QVERIFY(within(5000, [&] { return sub.subscribed(); }));
    const QString mqtt = QString("127.0.0.1:%1").arg(brokerPort);
    const int firstModbus = MqttBroker::freePort();
    QProcess first;
    start(first,
          {"--simulate", "--mqtt", mqtt, "--station", "lock", "--modbus", modbusAt(firstModbus)},
          dir_.path());
    QVERIFY(within(10000, [&] { return statusesOf(sub) == std::vector<std::string>{"online"}; }));

    // The second, on the same folder, with a port, a Modbus port and a run
    // log of its own and the first one's station.
    BarePty pty;
    const int secondModbus = MqttBroker::freePort();
    QProcess second;
    start(second,
          {"--port", QString::fromStdString("1=" + pty.path()), "--modbus", modbusAt(secondModbus),
           "--run-log", runLog_.path(), "--mqtt", mqtt, "--station", "lock"},
          dir_.path());
    QByteArray err;
    QVERIFY2(within(10000,
                    [&] {
                      err += second.readAllStandardError();
                      return QString::fromUtf8(err).contains(refusal(dir_)) ||
                             second.state() != QProcess::Running;
                    }),
             err.constData());
    QVERIFY2(QString::fromUtf8(err).contains(refusal(dir_)), err.constData());
    // Its box stands, waiting for OK: nothing was opened before it.
    QCOMPARE(second.state(), QProcess::Running);
    QVERIFY(!listening(secondModbus));
    QVERIFY(pty.read().empty());
    QCOMPARE(QDir(runLog_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{});
    // Nobody is there to press OK; a signal ends it as OK does.
    kill(second, SIGTERM);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    QVERIFY(pty.read().empty());
    QCOMPARE(QDir(runLog_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{});

    // The broker heard nothing from it: a message of this test's own client
    // comes back with no status of the second before it.
    sub.publish("vzr/lock/mark", "after the second");
    QVERIFY(within(5000, [&] {
      const auto all = sub.messages();
      return !all.empty() && all.back().topic == "vzr/lock/mark";
    }));
    QCOMPARE(statusesOf(sub), std::vector<std::string>{"online"});
    // The first measures on, and whoever looks now finds its station online.
    MqttSubscriber later(brokerPort, "vzr/lock/status");
    QVERIFY(within(5000, [&] { return !later.messages().empty(); }));
    QCOMPARE(later.messages().back().payload, std::string("online"));
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY(listening(firstModbus));

    // What is answered on the console needs no folder: it is answered while
    // the folder is in use, with no refusal.
    struct Case {
      QStringList args;
      int exitCode;
    } cases[] = {{{"--help"}, 0}, {{"--version"}, 0}, {{"--no-such-option"}, 2}};
    for (const Case& c : cases) {
      QProcess p;
      start(p, c.args, dir_.path());
      QVERIFY2(p.waitForFinished(10000), qPrintable(c.args.join(' ')));
      QCOMPARE(p.exitCode(), c.exitCode);
      QVERIFY(!QString::fromUtf8(p.readAllStandardError()).contains(refusal(dir_)));
    }
    kill(first, SIGTERM);
  }

  void anotherDataFolderIsAnotherMonitor() {
    const int a = MqttBroker::freePort();
    QProcess first;
    startServing(first, dir_.path(), a);
    const int b = MqttBroker::freePort();
    QProcess second;
    startServing(second, other_.path(), b);
    QVERIFY(listening(a) && listening(b));
    kill(second, SIGTERM);
    QCOMPARE(second.exitCode(), 0);
    kill(first, SIGTERM);
    QCOMPARE(first.exitCode(), 0);
  }

  void aKilledProgramLeavesItsFolderFree() {
    QProcess first;
    startServing(first, dir_.path(), MqttBroker::freePort());
    kill(first, SIGKILL);
    QCOMPARE(first.exitStatus(), QProcess::CrashExit);
    // Its lock file stays behind; it does not count as a program.
    QVERIFY(QFile::exists(dir_.filePath(QString::fromUtf8(vzr::kFolderLockFileName.data()))));
    QProcess next;
    startServing(next, dir_.path(), MqttBroker::freePort());
    QVERIFY(!QString::fromUtf8(next.readAllStandardError()).contains(refusal(dir_)));
    kill(next, SIGTERM);
    QCOMPARE(next.exitCode(), 0);
  }

 private:
  QTemporaryDir dir_, other_, runLog_;
};

QTEST_GUILESS_MAIN(FolderLockTest)
#include "folder_lock_e2e_test.moc"
