// The serial link over a real pseudo-terminal: a request is on the line when
// it is written, and a discard drops every byte received so far, whether Qt
// has read it already or it still waits in the kernel.
#include <QtTest>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/qt_serial_link.h"
#include "support/bare_pty.h"

using vzr::gui::QtSerialLink;
using vzr::test::BarePty;

class QtSerialLinkTest : public QObject {
  Q_OBJECT

  BarePty device_;
  std::unique_ptr<QtSerialLink> link_;
  int notified_ = 0;

 private slots:
  void init() {
    link_ = std::make_unique<QtSerialLink>(
        vzr::PortMap(std::vector<std::string>{}, {{1, device_.path()}}, false), [] {});
    link_->setPortNumber(1);
    QVERIFY(link_->setSettings("19200,N,8,1").ok());
    QVERIFY(link_->open().ok());
    notified_ = 0;
    link_->setNotify([this](vzr::SerialEvent) { ++notified_; });
    (void)device_.read();
  }
  void cleanup() { link_.reset(); }

  void aRequestIsOnTheLineWithoutTheEventLoop() {
    const std::vector<std::uint8_t> request{0x0F, 0x01};
    link_->write(request);
    // No event is processed: the bytes were handed to the device at once.
    QThread::msleep(50);
    QCOMPARE(device_.read(), request);
  }

  void aDiscardDropsWhatQtHoldsAndWhatTheKernelHolds() {
    // Read by Qt, not yet taken by the program (three bytes: no frame yet).
    device_.write({1, 2, 3});
    QTest::qWait(100);
    QCOMPARE(notified_, 0);
    link_->discardInput();
    // Waiting in the kernel: no event has run since they were sent.
    device_.write({4, 5, 6});
    QThread::msleep(50);
    link_->discardInput();
    QTest::qWait(100);
    QVERIFY(link_->readAll().empty());
    QCOMPARE(notified_, 0);
    // What comes after a discard is received whole.
    device_.write({7, 8, 9, 10});
    QTRY_COMPARE_WITH_TIMEOUT(notified_, 1, 1000);
    QCOMPARE(link_->readAll(), (std::vector<std::uint8_t>{7, 8, 9, 10}));
  }
};

QTEST_GUILESS_MAIN(QtSerialLinkTest)
#include "qt_serial_link_test.moc"
