#include "gui/port_selector.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace vzr::gui {

PortSelector::PortSelector(QWidget* parent, std::function<QString()> programText,
                           std::function<void(const QString&)> picked)
    : box_(new QComboBox(parent)),
      programText_(std::move(programText)),
      picked_(std::move(picked)) {
  box_->setEditable(true);
  // Typed text is never added to the list; only a pick from the list
  // (activated) reaches the program.
  box_->setInsertPolicy(QComboBox::NoInsert);
  for (int n = 1; n <= 9; ++n) box_->addItem(QString("0%1").arg(n));
  box_->installEventFilter(this);
  box_->lineEdit()->installEventFilter(this);
  // After a pick the selector shows what the program made of it: the port
  // picked, or the open one when the pick was refused.
  connect(box_, &QComboBox::activated, this, [this](int index) {
    picked_(box_->itemText(index));
    showProgramText();
  });
}

bool PortSelector::listOpen() const {
  return box_->view() != nullptr && box_->view()->isVisible();
}

void PortSelector::showProgramText() {
  // Keeps the box's own signals quiet while the program's text is written.
  const QSignalBlocker block(box_);
  box_->setEditText(programText_());
}

bool PortSelector::eventFilter(QObject* watched, QEvent* event) {
  if (watched != box_ && watched != box_->lineEdit()) return false;
  switch (event->type()) {
    case QEvent::Wheel:
      // True swallows the event; an open list may still scroll.
      return !listOpen();
    case QEvent::KeyPress: {
      if (listOpen()) return false;
      const auto* key = static_cast<QKeyEvent*>(event);
      switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
          // Typed text is not a pick: the selector shows the port again.
          showProgramText();
          return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
          return (key->modifiers() & Qt::AltModifier) == 0;
        default:
          return false;
      }
    }
    case QEvent::FocusOut:
      // Opening the list can itself take the focus, so the text is left alone then.
      if (!listOpen()) showProgramText();
      return false;
    default:
      return false;
  }
}

}  // namespace vzr::gui
