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

/// Places `line` (the one line of `text`, laid out as QLineEdit lays it
/// out) in the contents `r`, as QLineEdit does for the visual alignment
/// `align` with the cursor at x `cursor`. `scroll` is how far the line is
/// scrolled left; a line too long for the box scrolls from where the last
/// drawing left it, so the caller keeps it between drawings.
LinePlace placeLine(const QRect& r, const QFontMetrics& fm, const QString& text,
                    Qt::Alignment align, const QTextLine& line, int cursor, int& scroll);

}  // namespace vzr::gui
