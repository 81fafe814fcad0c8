#pragma once

#include <QLabel>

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

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool drawsItself() const;
  /// Draws `shown` as the number's glyphs, where they are all a text
  /// layout would draw: false where it cannot.
  bool drawGlyphs(QPainter& painter, const QString& shown);

  NumberGlyphs glyphs_;
};

}  // namespace vzr::gui
