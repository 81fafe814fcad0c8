#pragma once

#include "window/canvas.h"

namespace vzr::test {

/// A canvas that draws nothing, for runs that measure or search the program
/// and not its plots (the drawing is tested on its own).
class NullCanvas : public Canvas {
 public:
  void clear() override {}
  void setPenWidth(int) override {}
  void fillRect(float, float, float, float, Rgb) override {}
  void line(float, float, float, float, Rgb) override {}
  void point(float, float, Rgb) override {}
  void trace(std::span<const TraceStep>, Rgb, Rgb) override {}
};

}  // namespace vzr::test
