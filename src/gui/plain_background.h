#pragma once

#include <QBrush>
#include <QWidget>
#include <cmath>

namespace vzr::gui {

/// What a widget fills its background with.
inline const QBrush& backgroundOf(const QWidget& w) {
  return w.palette().brush(w.backgroundRole());
}

/// The widget's parent fills its background with one opaque colour: a
/// child can paint those pixels itself.
inline bool parentPlain(const QWidget& child) {
  const QWidget* parent = child.parentWidget();
  if (parent == nullptr || !parent->autoFillBackground()) return false;
  const QBrush& fill = backgroundOf(*parent);
  return fill.style() == Qt::SolidPattern && fill.isOpaque();
}

/// A coordinate that lands on a whole device pixel.
inline bool wholePixel(qreal v) {
  return std::abs(v - std::round(v)) < 1e-9;
}

}  // namespace vzr::gui
