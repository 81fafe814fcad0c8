#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QString>

#include "gui/line_placement.h"

namespace vzr::gui {

/// A number's line made of its font's glyphs, without a text layout. Laid
/// out without shaping, a line is its characters' glyphs side by side,
/// each advanced by its own width: once each character's glyph is known, a
/// number rewritten ten times a second needs no layout of its own.
class NumberGlyphs {
 public:
  /// Lays `text` out in `font` as `run`, with its metrics; false where a
  /// text layout could lay it otherwise: shaping asked for, or a character
  /// without a printable glyph of the font's own.
  bool layOut(const QFont& font, const QString& text, QGlyphRun& run, LineMetrics& metrics);

 private:
  struct Glyph {
    quint32 index = 0;
    qreal advance = 0;
    /// How far the glyph reaches past its advance: a line's natural width
    /// takes it in for its last glyph.
    qreal overhang = 0;
  };

  QFont font_;
  QRawFont raw_;
  QHash<char16_t, Glyph> glyphs_;
  /// The bounding height of a text depends on its characters' faces only:
  /// kept for each shape of text, its digits taken as 0.
  QHash<QString, int> heights_;
};

}  // namespace vzr::gui
