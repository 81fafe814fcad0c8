#include "gui/line_placement.h"

#include <QFontMetrics>
#include <QString>
#include <QTextLine>

namespace vzr::gui {

namespace {

// QLineEdit's margins around its line, inside its contents.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

}  // namespace

LineMetrics metricsOf(const QTextLine& line, const QFontMetrics& fm, const QString& text) {
  return {line.ascent(), line.descent(), line.naturalTextWidth(), line.cursorToX(int(text.size())),
          qMax(fm.boundingRect(text).height(), fm.height())};
}

LinePlace placeLine(const QRect& r, const QFontMetrics& fm, const LineMetrics& line,
                    Qt::Alignment align, int& scroll) {
  const int height = line.height;
  const int cursor = qRound(line.end);
  int top = r.y() + (r.height() - height + 1) / 2;
  if ((align & Qt::AlignVertical_Mask) == Qt::AlignBottom)
    top = r.y() + r.height() - height - kVerticalMargin;
  else if ((align & Qt::AlignVertical_Mask) == Qt::AlignTop)
    top = r.y() + kVerticalMargin;
  const QRect lineRect(r.x() + kHorizontalMargin, top, r.width() - 2 * kHorizontalMargin, height);

  const int used = qRound(line.width) + 1;
  const Qt::Alignment across = align & ~(Qt::AlignAbsolute | Qt::AlignVertical_Mask);
  const bool fits = used <= lineRect.width();
  if (fits) {
    if (across == Qt::AlignRight)
      scroll = used - lineRect.width() + 1;
    else if (across == Qt::AlignHCenter)
      scroll = (used - lineRect.width()) / 2;
    else
      scroll = 0;
  } else if (cursor - scroll >= lineRect.width()) {
    scroll = cursor - lineRect.width() + 1;
  } else if (cursor - scroll < 0 && scroll < used) {
    scroll = cursor;
  } else if (used - scroll < lineRect.width()) {
    scroll = used - lineRect.width() + 1;
  } else {
    scroll = qMax(0, scroll);
  }
  // The baseline stays where the font's ascent puts it.
  return {lineRect.topLeft() - QPoint(scroll, qRound(line.ascent) - fm.ascent()), fits};
}

LabelLinePlace placeLabelLine(const QRectF& r, const LineMetrics& line, Qt::Alignment align) {
  const qreal height = line.ascent + line.descent;
  qreal yoff = 0;
  if ((align & Qt::AlignBottom) != 0) {
    yoff = r.height() - height;
  } else if ((align & Qt::AlignVCenter) != 0) {
    yoff = (r.height() - height) / 2;
  }
  // The bounds take in the last glyph's overhang; the line is placed by its
  // advance.
  qreal boundsX = 0;
  qreal x = 0;
  if ((align & Qt::AlignRight) != 0) {
    boundsX = r.width() - line.width;
    x = r.width() - line.end;
  } else if ((align & Qt::AlignHCenter) != 0) {
    boundsX = (r.width() - line.width) / 2;
    x = (r.width() - line.end) / 2;
  }
  const QRectF bounds(r.x() + boundsX, r.y() + yoff, line.width, height);
  // The layout draws from its origin in 26.6 fixed point, cut toward zero
  // before any scaling to device pixels.
  const auto fixed = [](qreal v) { return int(v * 64) / 64.0; };
  return {QPointF(fixed(r.x() + x), fixed(r.y() + yoff)), !r.contains(bounds)};
}

}  // namespace vzr::gui
