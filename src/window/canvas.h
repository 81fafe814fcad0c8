#pragma once

#include "base/colour.h"

namespace vzr {

/// A plot's drawing area. Coordinates are in the plot's logical space (4800
/// wide, y = 2400 at the bottom of the plotting range, origin top-left, y
/// downwards); whatever falls outside the area is clipped. What is drawn
/// stays until clear().
class Canvas {
 public:
  virtual ~Canvas() = default;
  /// Erases everything drawn.
  virtual void clear() = 0;
  /// Pen width in pixels for the following lines and points.
  virtual void setPenWidth(int px) = 0;
  /// A filled rectangle between two corners.
  virtual void fillRect(float x1, float y1, float x2, float y2, Rgb colour) = 0;
  /// A solid line between two points.
  virtual void line(float x1, float y1, float x2, float y2, Rgb colour) = 0;
  /// A dot of the current pen width.
  virtual void point(float x, float y, Rgb colour) = 0;
};

}  // namespace vzr
