// The program as a child process, ended by a signal the way a logout, a
// shutdown or Ctrl+C ends it: the exit never waits on a person.
#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <string>

#include "support/bare_pty.h"

using vzr::test::BarePty;

namespace {

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// True once the process has installed its own SIGTERM handler.
bool catchesSigterm(qint64 pid) {
  QFile status(QString("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith("SigCgt:")) continue;
    const qulonglong mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
    return (mask & (1ULL << (SIGTERM - 1))) != 0;
  }
  return false;
}

}  // namespace

class ExitSignalTest : public QObject {
  Q_OBJECT

  void start(QProcess& p, const QStringList& args) {
    p.setProgram(VZR_PROGRAM_PATH);
    p.setArguments(args + QStringList{"-platform", "offscreen", "--data-dir", dir_.path()});
    p.start();
    QVERIFY(p.waitForStarted());
  }
  // Waits (at most 10 s, a guard against a hang, not a measure of speed)
  // for the first request on the line: start-up has finished.
  static bool waitForPoll(BarePty& pty) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
      if (!pty.read().empty()) return true;
      QTest::qWait(10);
    }
    return false;
  }
  QString ini() const { return dir_.filePath("RIX.ini"); }
  static void terminate(QProcess& p) {
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    QVERIFY2(p.waitForFinished(10000), "the program did not end after SIGTERM");
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
  }

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    QFile::remove(ini());
    QDir(ini()).removeRecursively();
  }

  void keepsTheCoefficientAndEndsAtOnce() {
    QFile f(ini());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("2.5\r\n");
    f.close();
    BarePty pty;
    QProcess p;
    start(p, {"--port", QString::fromStdString("1=" + pty.path())});
    QVERIFY(waitForPoll(pty));
    terminate(p);
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(fileBytes(ini()), QByteArray("2.5\r\n"));
  }

  void unwritableSettingsAreReportedOnTheConsoleNotInABox() {
    QVERIFY(QDir(dir_.path()).mkdir("RIX.ini"));  // a folder where the file should be
    BarePty pty;
    QProcess p;
    start(p, {"--port", QString::fromStdString("1=" + pty.path())});
    QVERIFY(waitForPoll(pty));
    terminate(p);
    QCOMPARE(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains("K = 1.75 was not kept") && err.contains("RIX.ini"), qPrintable(err));
  }

  void signalUnderTheStartUpPortMessageKeepsTheStoredValue() {
    QFile f(ini());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("2.5\r\n");
    f.close();
    QProcess p;
    start(p, {"--port", "1=/dev/nonexistent-tty"});
    QElapsedTimer t;
    t.start();
    while (!catchesSigterm(p.processId()) && t.elapsed() < 10000) QTest::qWait(10);
    QVERIFY(catchesSigterm(p.processId()));
    // Start-up now stands in the modal port message and waits for OK.
    QTest::qWait(1000);
    terminate(p);
    QCOMPARE(p.exitCode(), 0);
    // KCAL was not read yet: the stored value is not replaced by a 0.
    QCOMPARE(fileBytes(ini()), QByteArray("2.5\r\n"));
  }

 private:
  QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(ExitSignalTest)
#include "exit_signal_test.moc"
