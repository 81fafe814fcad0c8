/*
 * Requests a frame: drops old input, fills CMDBUF, then writes it if open.
 */
#include "link/polling.h"

namespace vzr {

void SEND_CMD(MainContext& ctx) {
  if (!ctx.svc.link.isOpen()) return;
  ctx.svc.link.write(ctx.s.CMDBUF);
}

void poll(MainContext& ctx) {
  ctx.svc.link.discardInput();
  ctx.s.CMDBUF = {0x0F, 0x01};
  SEND_CMD(ctx);
}

}  // namespace vzr
