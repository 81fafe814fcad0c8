#pragma once

#include "window/main_context.h"

namespace vzr {

/// The receive notification of the serial link. For event code 2 (data
/// received) decodes the frame into STATUS_BYTE, FREQ and GENERATION, shows the
/// frequency, re-arms the watchdog and, while RUNNING is 1, computes DFREQ,
/// THICKNESS and RATE and shows them; then tells the frame observers. Any
/// other code, and a read of fewer than four bytes, changes nothing.
void onSerialEvent(MainContext& ctx, int code);

}  // namespace vzr
