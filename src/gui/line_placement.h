#pragma once

#include <QPoint>
#include <QRect>

class QFontMetrics;
class QString;
class QTextLine;

namespace vzr::gui {

/// Where a QLineEdit draws its laid-out line.
struct LinePlace {
  QPoint origin;      ///< where the layout is drawn
  bool fits = false;  ///< the whole line fits: the alignment alone placed it
};

/// The one line of a text, laid out as QLineEdit lays it out.
struct LineMetrics {
  qreal ascent = 0;
  qreal descent = 0;
  qreal width = 0;  ///< its natural width: with what the last glyph reaches past its advance
  qreal end = 0;    ///< where a cursor after the last character stands
  int height = 0;   ///< the text's bounding height, or the font's where that is more
};

/// The metrics of `line`, the one line of `text`.
LineMetrics metricsOf(const QTextLine& line, const QFontMetrics& fm, const QString& text);

/// Places a line in the contents `r`, as QLineEdit does for the visual
/// alignment `align` with the cursor at the line's end. `scroll` is how far
/// the line is scrolled left; a line too long for the box scrolls from where
/// the last drawing left it, so the caller keeps it between drawings.
LinePlace placeLine(const QRect& r, const QFontMetrics& fm, const LineMetrics& line,
                    Qt::Alignment align, int& scroll);

/// Where a QLabel draws a one-line plain text.
struct LabelLinePlace {
  QPointF origin;        ///< the line's top left
  bool clipped = false;  ///< the line reaches out of the contents: drawn clipped to them
};

/// Places a line in the contents `r` of a label without frame, margin or
/// indent, as QPainter::drawText does for the visual alignment `align`.
LabelLinePlace placeLabelLine(const QRectF& r, const LineMetrics& line, Qt::Alignment align);

}  // namespace vzr::gui
