#pragma once

#include "window/main_context.h"

namespace vzr {

/// Sends the request bytes of CMDBUF when the port is open; otherwise does nothing.
void SEND_CMD(MainContext& ctx);

/// Timer11, every 100 ms: empties the receive buffer and sends 0x0F 0x01.
void poll(MainContext& ctx);

}  // namespace vzr
