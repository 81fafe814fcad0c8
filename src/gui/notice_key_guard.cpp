/*
 * Filters key presses and releases for the whole application, swallowing chosen keys while a
 * callback reports a notice. Event type, receiver and key are tested first, so the callback runs
 * only for a key that could be swallowed.
 */
#include "gui/notice_key_guard.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace vzr::gui {
namespace {

// One of the program's own windows, not a box, a dialog or a pop-up menu of it.
bool inProgramWindow(const QWidget& w) {
  const QWidget* top = w.window();
  return qobject_cast<const QDialog*>(top) == nullptr && top->windowType() != Qt::Popup;
}

bool editsText(const QWidget& w) {
  const auto* edit = qobject_cast<const QLineEdit*>(&w);
  // A read-only field does not count, so Space or an arrow there is held back too.
  return edit != nullptr && !edit->isReadOnly();
}

}  // namespace

NoticeKeyGuard::NoticeKeyGuard(std::function<bool()> noticeStanding)
    : noticeStanding_(std::move(noticeStanding)) {
  qApp->installEventFilter(this);
}

NoticeKeyGuard::~NoticeKeyGuard() {
  qApp->removeEventFilter(this);
}

bool NoticeKeyGuard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  const auto* w = qobject_cast<const QWidget*>(watched);
  // Qt offers a key to the QWindow first, which is no QWidget: it passes here and is judged at the
  // widget.
  if (w == nullptr || !inProgramWindow(*w)) return false;
  switch (static_cast<const QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      break;
    case Qt::Key_Space:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      if (editsText(*w)) return false;
      break;
    default:
      return false;
  }
  // An empty callback means no notice; true ends the event's delivery.
  return noticeStanding_ && noticeStanding_();
}

}  // namespace vzr::gui
