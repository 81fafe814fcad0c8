#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QRect>
#include <QString>
#include <optional>

#include "gui/line_placement.h"

namespace vzr::gui {

/// A number's line of glyphs as drawn.
struct GlyphLine {
  QPointF origin;        ///< where the baseline starts
  bool clipped = false;  ///< drawn clipped to the contents
  QGlyphRun run;
};

/// What must be repainted for `now` to replace `was` on the same widget:
/// the ink of every glyph that differs, old or new, with a margin for what
/// smoothing and hinting add around a glyph's outline. Nothing where they do
/// not differ; no answer where the two lines are not drawn alike, from the
/// same origin in the same font.
std::optional<QRect> changedArea(const GlyphLine& was, const GlyphLine& now);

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
