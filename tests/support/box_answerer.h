#pragma once

// Modal message boxes answered at once, for the GUI tests that expect the
// program to show one (a refusal) in the middle of what the operator does.

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

namespace vzr::test {

/// While it exists, accepts every modal message box as soon as it stands,
/// noting its title and text.
class BoxAnswerer {
 public:
  BoxAnswerer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        titles << box->windowTitle();
        texts << box->text();
        box->accept();
      }
    });
    timer_.start(10);
  }
  QStringList titles;
  QStringList texts;

 private:
  QTimer timer_;
};

}  // namespace vzr::test
