#pragma once

#include <QLabel>
#include <optional>

#include "gui/glyph_cells.h"
#include "gui/number_glyphs.h"

namespace vzr::gui {

/// A label that shows a number the program changes ten times a second.
/// A plain label has Qt fill its background with one painter and draws its
/// text with another; this one does both with one, the costlier half of a
/// repaint, and draws a number's glyphs without laying its text out. With a
/// frame, a margin, an indent, wrapping, a buddy or a background that is not
/// one opaque colour it draws as a plain label. Its pixels are a plain
/// label's.
class NumberLabel : public QLabel {
 public:
  explicit NumberLabel(const QString& text, QWidget* parent);

  /// Shows `text`. Where a number changes some of its glyphs in place, only
  /// their part of the label is repainted; through QLabel::setText the
  /// label is repainted whole.
  void setText(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool drawsItself() const;
  /// `shown` as the number's glyphs, placed as the label draws them now,
  /// where they are all a text layout would draw.
  std::optional<GlyphLine> glyphLine(const QString& shown);

  NumberGlyphs glyphs_;
  GlyphCells cells_;
  /// The glyphs the last painting drew, if it drew glyphs.
  std::optional<GlyphLine> drawn_;
};

}  // namespace vzr::gui
