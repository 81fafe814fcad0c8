#pragma once

// A modal box that nobody answers holds a test for good: the event loop that
// the test's waits turn lies beneath the box's own. On a loaded machine the
// program may rightly show one while a test waits (no frame within 2 s of
// the start); this answers a message box left open for a while.

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace vzr::test {

/// While it exists, closes a message box that has stood modal for
/// `patienceMs`, noting its text. A test that looks at a box itself does so
/// well within that time.
class StaleBoxCloser {
 public:
  explicit StaleBoxCloser(int patienceMs = 3000) : patienceMs_(patienceMs) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
    timer_.start(200);
  }
  /// The texts of the boxes closed so far.
  QStringList closed;

 private:
  void look() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box != seen_) {
      seen_ = box;
      since_.start();
      return;
    }
    if (box != nullptr && since_.elapsed() >= patienceMs_) {
      closed << box->text();
      box->accept();
      seen_ = nullptr;
    }
  }
  int patienceMs_;
  QTimer timer_;
  QPointer<QMessageBox> seen_;
  QElapsedTimer since_;
};

}  // namespace vzr::test
