#pragma once

// The program asks its questions in modal boxes whose own event loop runs
// under the test's: this answers them from outside, as an operator's click
// on "Да" or "Нет" does.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

namespace vzr::test {

/// While it exists, clicks the button of each question box (a modal message
/// box with "Да" and "Нет") that comes up: "Да" when `yes`, else "Нет",
/// noting the box's title and text. Message boxes with OK only are left alone.
class QuestionAnswerer {
 public:
  explicit QuestionAnswerer(bool yes) : yes_(yes) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
    timer_.start(50);
  }
  /// Each question answered: its title, a line end, its text.
  QStringList asked;

 private:
  void look() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    QAbstractButton* button = box->button(yes_ ? QMessageBox::Yes : QMessageBox::No);
    if (button == nullptr) return;
    asked << box->windowTitle() + "\n" + box->text();
    button->click();
  }
  bool yes_;
  QTimer timer_;
};

}  // namespace vzr::test
