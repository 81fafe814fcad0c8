#pragma once

#include "base/colour.h"

namespace vzr::plot {

/// Width of both drawing areas in logical units.
inline constexpr float kWidth = 4800.0F;
/// The bottom of the plotting range, y of a zero value.
inline constexpr float kBottom = 2400.0F;
/// Lower edge of the background fill (below the areas' own heights).
inline constexpr float kFillBottom = 2450.0F;
/// Level of a rate equal to the rate scale.
inline constexpr float kRateReference = 1200.0F;

inline constexpr Rgb kBackground{24, 24, 24};
inline constexpr Rgb kGrid{60, 60, 160};
inline constexpr Rgb kReference = colours::kRed;
inline constexpr Rgb kPoint{255, 255, 0};
inline constexpr Rgb kThicknessConnector{250, 250, 0};
inline constexpr Rgb kRateConnector{255, 255, 0};

/// Pen widths in pixels.
inline constexpr int kGridPen = 1;
inline constexpr int kReferencePen = 3;
inline constexpr int kTracePen = 2;

}  // namespace vzr::plot
