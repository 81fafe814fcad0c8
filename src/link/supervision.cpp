#include "link/supervision.h"

namespace vzr {

void onNoResponseTimer(MainContext& ctx) {
  if (ctx.noResponseOpen) return;
  ctx.noResponseOpen = true;
  ctx.svc.dialogs.message("NO RESPONSE FROM VZR-40/50 ", "CONECTION FILED");
  ctx.noResponseOpen = false;
}

void onWatchdogTimer(MainContext& ctx) {
  ctx.s.GENERATION = kFalse;
  enable(ctx.timers.Timer2);
}

void onBlinkTimer(MainContext& ctx) {
  Rgb& bg = ctx.c.gener.background;
  bg = (bg == colours::kSystemMenu) ? colours::kRed : colours::kSystemMenu;
}

}  // namespace vzr
