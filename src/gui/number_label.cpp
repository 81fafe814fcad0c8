#include "gui/number_label.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace vzr::gui {

NumberLabel::NumberLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setAutoFillBackground(true);
  setAttribute(Qt::WA_OpaquePaintEvent, drawsItself());
}

bool NumberLabel::drawsItself() const {
  // As a plain label: plain text that cannot be selected or focused is
  // drawn without a text document.
  const QBrush& fill = palette().brush(backgroundRole());
  return autoFillBackground() && fill.style() == Qt::SolidPattern && fill.isOpaque() &&
         frameWidth() == 0 && margin() == 0 && indent() < 0 && !wordWrap() && buddy() == nullptr &&
         textFormat() == Qt::PlainText && focusPolicy() == Qt::NoFocus &&
         (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)) == 0;
}

void NumberLabel::paintEvent(QPaintEvent* event) {
  // With opaque paint events Qt leaves the background to the label. Whether
  // it may is settled here for the next repaint; this one was prepared by
  // the attribute as it stood.
  const bool qtFilled = !testAttribute(Qt::WA_OpaquePaintEvent);
  const bool itself = drawsItself();
  setAttribute(Qt::WA_OpaquePaintEvent, itself);
  if (!itself) {
    if (!qtFilled) QPainter(this).fillRect(event->rect(), palette().brush(backgroundRole()));
    QLabel::paintEvent(event);
    return;
  }
  // What a plain label draws for plain text with no frame, margin, indent
  // or wrapping: its background, then the text in its contents rectangle.
  QPainter painter(this);
  painter.fillRect(event->rect(), palette().brush(backgroundRole()));
  QStyleOption option;
  option.initFrom(this);
  const QString shown = text();
  const Qt::LayoutDirection direction = shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
  const int flags =
      int(QStyle::visualAlignment(direction, alignment())) |
      (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
  style()->drawItemText(&painter, contentsRect(), flags, option.palette, isEnabled(), shown,
                        foregroundRole());
}

}  // namespace vzr::gui
