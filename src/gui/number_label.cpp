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

void NumberLabel::setText(const QString& text) {
  if (text == QLabel::text()) return;
  std::optional<QRect> part;
  if (drawn_ && isVisible() && drawsItself())
    if (const std::optional<GlyphLine> next = glyphLine(text)) part = changedArea(*drawn_, *next);
  if (!part) {
    QLabel::setText(text);
    return;
  }
  // A label repaints its whole contents at a new text: here only the part
  // that changes is. The widget has no children the flag would need to
  // reach, and it is cleared before anything else can look at it.
  setAttribute(Qt::WA_UpdatesDisabled, true);
  QLabel::setText(text);
  setAttribute(Qt::WA_UpdatesDisabled, false);
  update(*part);
}

void NumberLabel::paintEvent(QPaintEvent* event) {
  // With opaque paint events Qt leaves the background to the label. Whether
  // it may is settled here for the next repaint; this one was prepared by
  // the attribute as it stood.
  const bool qtFilled = !testAttribute(Qt::WA_OpaquePaintEvent);
  const bool itself = drawsItself();
  setAttribute(Qt::WA_OpaquePaintEvent, itself);
  drawn_.reset();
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
  if (shown.isEmpty()) return;
  if (std::optional<GlyphLine> line = glyphLine(shown)) {
    if (line->clipped) painter.setClipRect(contentsRect(), Qt::IntersectClip);
    // The whole label is its background colour beneath the glyphs: outside
    // this repaint's area the painter's clip keeps what is there.
    cells_.draw(painter, *line, QPen(palette().brush(foregroundRole()), painter.pen().widthF()),
                palette().brush(backgroundRole()).color(), rect(), event->rect());
    drawn_ = std::move(line);
    return;
  }
  QStyleOption option;
  option.initFrom(this);
  const Qt::LayoutDirection direction = shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
  const int flags =
      int(QStyle::visualAlignment(direction, alignment())) |
      (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
  style()->drawItemText(&painter, contentsRect(), flags, option.palette, isEnabled(), shown,
                        foregroundRole());
}

std::optional<GlyphLine> NumberLabel::glyphLine(const QString& shown) {
  // The style draws disabled text its own way where it etches or dithers it.
  if (!isEnabled() && (style()->styleHint(QStyle::SH_EtchDisabledText, nullptr, this) != 0 ||
                       style()->styleHint(QStyle::SH_DitherDisabledText, nullptr, this) != 0))
    return std::nullopt;
  const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment());
  if (shown.isEmpty() || shown.isRightToLeft() || (align & Qt::AlignJustify) != 0)
    return std::nullopt;
  GlyphLine line;
  LineMetrics metrics;
  if (!glyphs_.layOut(font(), shown, line.run, metrics)) return std::nullopt;
  const LabelLinePlace place = placeLabelLine(contentsRect(), metrics, align);
  line.origin = place.origin + QPointF(0, metrics.ascent);
  line.clipped = place.clipped;
  return line;
}

}  // namespace vzr::gui
