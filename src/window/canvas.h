#pragma once

#include <cmath>
#include <cstddef>
#include <span>

#include "base/colour.h"

namespace vzr {

/// One sample of a trace: a dot at (x, dot), then a vertical connector at x
/// from `from` to `to`. A dot or connector with a coordinate that is NaN is
/// not drawn (any other value is, as point() and line() take it).
struct TraceStep {
  float x;
  float dot;
  float from;
  float to;
};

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
  /// Whether the area holds, untouched since it was marked, the drawing that
  /// markDrawing() described with the same `key` (the caller's account of
  /// everything that drawing is made of): drawing it again would change
  /// nothing. A canvas that keeps no mark always answers false.
  virtual bool holdsDrawing(std::span<const std::byte> key) const {
    (void)key;
    return false;
  }
  /// Marks what the area holds now as the drawing described by `key`.
  /// Anything drawn on the area after it, and any rescaling, forgets the mark.
  virtual void markDrawing(std::span<const std::byte> key) { (void)key; }
  /// Draws the steps in order with the current pen, each as point(x, dot,
  /// dotColour) and then line(x, from, x, to, lineColour) would, leaving out
  /// the calls that NaN marks as absent: a plot's trace is drawn in a few
  /// calls rather than two a sample.
  virtual void trace(std::span<const TraceStep> steps, Rgb dotColour, Rgb lineColour) {
    for (const TraceStep& s : steps) {
      if (!std::isnan(s.dot)) point(s.x, s.dot, dotColour);
      if (!std::isnan(s.from) && !std::isnan(s.to)) line(s.x, s.from, s.x, s.to, lineColour);
    }
  }
};

}  // namespace vzr
