#include "gui/qt_services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/application_title.h"
#include "gui/notice_placement.h"

namespace vzr::gui {
namespace {

QString qs(std::string_view s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A message is shown as it is written: a file name holding "<" is not
// markup, and the OK button carries no picture, only its word.
void plainBox(QMessageBox& box) {
  box.setTextFormat(Qt::PlainText);
  if (QAbstractButton* ok = box.button(QMessageBox::Ok)) ok->setIcon(QIcon());
}

}  // namespace

void QtDialogs::message(std::string_view text, std::string_view title) {
  if (beforeShow_) beforeShow_();
  // Before the window is first shown (a message of start-up) the box stands
  // on its own in the middle of the screen.
  QWidget* parent = parent_ != nullptr && parent_->isVisible() ? parent_ : nullptr;
  QMessageBox box(QMessageBox::NoIcon, qs(title), qs(text), QMessageBox::Ok, parent);
  plainBox(box);
  ++open_;
  box.exec();
  --open_;
}

bool QtDialogs::question(std::string_view text, std::string_view title) {
  if (beforeShow_) beforeShow_();
  QWidget* parent = parent_ != nullptr && parent_->isVisible() ? parent_ : nullptr;
  QMessageBox box(QMessageBox::NoIcon, qs(title), qs(text), QMessageBox::Yes | QMessageBox::No,
                  parent);
  box.setTextFormat(Qt::PlainText);
  auto* yes = qobject_cast<QPushButton*>(box.button(QMessageBox::Yes));
  auto* no = qobject_cast<QPushButton*>(box.button(QMessageBox::No));
  // The program has no translations installed: the words are set here.
  yes->setText(QString::fromUtf8("Да"));
  no->setText(QString::fromUtf8("Нет"));
  yes->setIcon(QIcon());
  no->setIcon(QIcon());
  // The box comes up unasked at start-up: a key pressed for something else
  // (Enter, Space, a key held down) must not take the program up again.
  yes->setAutoDefault(false);
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  no->setFocus();
  ++open_;
  box.exec();
  --open_;
  return box.clickedButton() == yes;
}

void QtEventPump::processPendingEvents() {
  // A pass over the event loop costs more than reading a field does (and
  // repaints what changed); once per slice keeps the windows just as
  // responsive to the operator. What the handler changes is drawn when it ends.
  if (sinceLastPass_.isValid() && sinceLastPass_.nsecsElapsed() < kSliceNs) return;
  QCoreApplication::processEvents();
  sinceLastPass_.start();
}

NoticeBox::NoticeBox(const QString& title, const QString& text, QWidget* parent,
                     std::function<std::vector<QRect>()> keepClear)
    : QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent),
      keepClear_(std::move(keepClear)) {
  plainBox(*this);
  setAttribute(Qt::WA_DeleteOnClose);
  // A message box makes itself modal; this one must let the operator work on.
  setWindowModality(Qt::NonModal);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Its OK is the default button only while the box is the active window:
  // only then does Enter reach it.
  if (QPushButton* ok = okButton()) ok->setAutoDefault(false);
}

QPushButton* NoticeBox::okButton() const {
  return qobject_cast<QPushButton*>(button(QMessageBox::Ok));
}

void NoticeBox::place() {
  QWidget* over = parentWidget();
  if (over == nullptr || !over->isVisible() || over->screen() == nullptr) return;
  // The notice's own frame is not known before it is mapped: the main
  // window's frame stands in for it.
  const QRect window = over->frameGeometry();
  const QSize frame = size() + (window.size() - over->geometry().size());
  move(noticePosition(over->screen()->availableGeometry(), window, frame,
                      keepClear_ ? keepClear_() : std::vector<QRect>{}));
}

void NoticeBox::showDefault() {
  if (QPushButton* ok = okButton()) ok->setDefault(isActiveWindow());
}

void NoticeBox::showEvent(QShowEvent* event) {
  // The box takes its size here; it is placed before the window system maps it.
  QMessageBox::showEvent(event);
  place();
  showDefault();
}

bool NoticeBox::event(QEvent* event) {
  const bool handled = QMessageBox::event(event);
  if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
    showDefault();
  return handled;
}

void QtDialogs::notice(std::string_view text, std::string_view title) {
  if (beforeShow_) beforeShow_();
  // A box the operator closed (it goes once the event loop has its turn)
  // has been read: the next notice begins a new one.
  if (!noticeStanding()) {
    standing_.clear();
    notice_ = nullptr;
  }
  const auto same = std::find_if(standing_.begin(), standing_.end(),
                                 [t = qs(title)](const auto& n) { return n.first == t; });
  if (same != standing_.end()) {
    same->second = qs(text);
  } else {
    standing_.emplace_back(qs(title), qs(text));
  }
  // One notice as it is; several each under its title, the oldest first.
  QString boxTitle = standing_.front().first;
  QString boxText = standing_.front().second;
  if (standing_.size() > 1) {
    boxTitle = qs(kApplicationTitle);
    boxText.clear();
    for (const auto& [t, x] : standing_) {
      if (!boxText.isEmpty()) boxText += QStringLiteral("\n\n");
      boxText += t + QLatin1Char('\n') + x;
    }
  }
  if (!notice_) {
    // Parented so that it stays over the main window and closes with it.
    notice_ = new NoticeBox(boxTitle, boxText, parent_, keepClear_);
  } else {
    notice_->setWindowTitle(boxTitle);
    notice_->setText(boxText);
    // A longer text makes a larger box.
    if (notice_->isVisible()) {
      notice_->adjustSize();
      notice_->place();
    }
  }
  notice_->show();
}

bool QtDialogs::noticeStanding() const {
  return notice_ && notice_->isVisible();
}

namespace {
constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 counted from 1899-12-30
}

double QtClock::now() {
  // Only differences of these values are used, so UTC serves and a change of
  // daylight-saving time does not jump the elapsed time.
  const auto secs = static_cast<double>(QDateTime::currentSecsSinceEpoch());
  return kUnixEpochDays + secs / 86400.0;
}

std::int64_t QtClock::steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void QtUiPoster::post(std::function<void()> task) {
  // Thread-safe: the call is queued to the thread the receiver lives on.
  QMetaObject::invokeMethod(
      &receiver_, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

void QtBell::ring() {
  QApplication::beep();
}

int QtClock::utcOffsetSeconds(double days) {
  const auto secs = static_cast<qint64>(std::llround((days - kUnixEpochDays) * 86400.0));
  return QDateTime::fromSecsSinceEpoch(secs).offsetFromUtc();
}

}  // namespace vzr::gui
