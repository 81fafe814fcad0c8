#pragma once

#include "window/main_context.h"

namespace vzr {

/// The start-up steps in their fixed order: counts and current layer reset,
/// port 1 opened, layer slots initialised, empty table, plot scales and empty
/// plots, KCAL read from the settings file and shown.
void runStartUp(MainContext& ctx);

/// The exit sequence: KCAL written back to the settings file. A failed write
/// loses the value and the exit goes on.
void runExit(MainContext& ctx);

}  // namespace vzr
