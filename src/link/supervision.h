#pragma once

#include "window/main_context.h"

namespace vzr {

/// Timer12: until the first frame, the no-response message every 2000 ms.
/// A firing while any message box of the program is open shows no second box.
void onNoResponseTimer(MainContext& ctx);

/// Timer1: 2000 ms without a frame. The crystal counts as not oscillating
/// and the indicator starts blinking; the silence observers are told.
void onWatchdogTimer(MainContext& ctx);

/// Timer2: toggles the no-generation indicator between red and its normal colour.
void onBlinkTimer(MainContext& ctx);

}  // namespace vzr
