#pragma once

#include <string_view>

#include "window/main_context.h"

namespace vzr {

/// (Re)opens port PORT_NO with the fixed line settings. Green selector on
/// success; on any failure the port-error message, then a red selector. The
/// selector's tooltip names the device and, after a failure, the reason.
/// The link observers are told the outcome (a failure before its message).
void COMOPEN(MainContext& ctx);

/// The link's report on the device behind the open port (DeviceLost,
/// DeviceBack): the selector's tooltip says that the device is gone and
/// awaited, or again which device it is. The selector stays green: the port
/// is open for the program. DataReceived changes nothing here.
void onLinkStatus(MainContext& ctx, SerialEvent event);

/// The operator picked an entry of the port selector. "01".."09" set PORT_NO;
/// any other text leaves it. COMOPEN runs in every case.
void portChosen(MainContext& ctx, std::string_view text);

}  // namespace vzr
