#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPen>
#include <QRawFont>

#include "gui/number_glyphs.h"

class QPainter;

namespace vzr::gui {

/// Draws a number's glyphs over one flat colour, copying each glyph whose
/// pixels touch no other glyph's from a kept picture of it over that colour.
/// Blending a glyph into the colour costs several times what copying the
/// pixels it gives does, and a number rewritten ten times a second shows
/// the same few glyphs at the same few places. Each picture is drawn by the
/// painter's own glyph drawing, through the same transform moved by whole
/// device pixels, so its pixels are those the glyph gets where it stands.
class GlyphCells {
 public:
  /// Draws `line` with `pen` as drawGlyphRun would, for a repaint of
  /// `area`, where everything in `flat` that the painter's clip lets
  /// through was painted `beneath`.
  void draw(QPainter& p, const GlyphLine& line, const QPen& pen, const QColor& beneath,
            const QRect& flat, const QRect& area);

 private:
  /// A glyph over the colour, cut to the pixels the glyph changes, which lie
  /// at `at` from the whole device pixel its position falls in.
  struct Cell {
    QImage picture;  ///< null for a glyph that changes no pixel
    QPoint at;
    /// The picture holds every pixel the glyph changes: its room was wide
    /// enough.
    bool known = false;
  };

  /// What the kept pictures were drawn for.
  struct Drawn {
    QRawFont font;
    QTransform scale;
    QImage::Format format = QImage::Format_Invalid;
    QRgb pen = 0;
    QRgb beneath = 0;
    int hints = 0;
    bool operator==(const Drawn&) const = default;
  };

  /// The kept picture of `glyph` at `fraction` (in 64ths) of a device pixel
  /// past a whole one, drawn now if there is none.
  Cell cellFor(quint32 glyph, QPoint fraction, const QTransform& t);

  Drawn drawn_;
  QHash<quint64, Cell> cells_;
};

}  // namespace vzr::gui
