#include "gui/number_label.h"

#include <QGlyphRun>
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
  const QString shown = text();
  if (shown.isEmpty() || drawGlyphs(painter, shown)) return;
  QStyleOption option;
  option.initFrom(this);
  const Qt::LayoutDirection direction = shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
  const int flags =
      int(QStyle::visualAlignment(direction, alignment())) |
      (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
  style()->drawItemText(&painter, contentsRect(), flags, option.palette, isEnabled(), shown,
                        foregroundRole());
}

bool NumberLabel::drawGlyphs(QPainter& painter, const QString& shown) {
  // The style draws disabled text its own way where it etches or dithers it.
  if (!isEnabled() && (style()->styleHint(QStyle::SH_EtchDisabledText, nullptr, this) != 0 ||
                       style()->styleHint(QStyle::SH_DitherDisabledText, nullptr, this) != 0))
    return false;
  const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment());
  if (shown.isRightToLeft() || (align & Qt::AlignJustify) != 0) return false;
  QGlyphRun run;
  LineMetrics metrics;
  if (!glyphs_.layOut(font(), shown, run, metrics)) return false;
  const QRectF r = contentsRect();
  const LabelLinePlace place = placeLabelLine(r, metrics, align);
  painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
  if (place.clipped) painter.setClipRect(r, Qt::IntersectClip);
  painter.drawGlyphRun(place.origin + QPointF(0, metrics.ascent), run);
  return true;
}

}  // namespace vzr::gui
