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
  return {line.ascent(), line.naturalTextWidth(), line.cursorToX(int(text.size())),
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

}  // namespace vzr::gui
