#pragma once

#include <string_view>

#include "window/main_context.h"

namespace vzr {

/// (Re)opens port PORT_NO with the fixed line settings. Green selector on
/// success; on any failure the port-error message, then a red selector. The
/// selector's tooltip names the device and, after a failure, the reason.
void COMOPEN(MainContext& ctx);

/// The operator picked an entry of the port selector. "01".."09" set PORT_NO;
/// any other text leaves it. COMOPEN runs in every case.
void portChosen(MainContext& ctx, std::string_view text);

}  // namespace vzr
