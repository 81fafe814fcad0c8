#pragma once

#include "window/main_context.h"

namespace vzr {

/// A mouse press on the rate-scale label: left adds 1 to RATE_SCALE, right
/// subtracts 1 while it is above 1, any other button changes nothing. The
/// label then shows RATE_SCALE. The plots pick the new scale up at their next drawing.
void rateScalePressed(MainContext& ctx, MouseButton button);

}  // namespace vzr
