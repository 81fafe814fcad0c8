#include "link/supervision.h"

namespace vzr {

void onNoResponseTimer(MainContext& ctx) {
  // One box at a time: under the port message, say, the firing is dropped
  // and the next one 2 s later asks again.
  if (ctx.noResponseOpen || ctx.svc.dialogs.showing()) return;
  ctx.noResponseOpen = true;
  ctx.svc.dialogs.message("NO RESPONSE FROM VZR-40/50 ", "CONECTION FILED");
  ctx.noResponseOpen = false;
}

void onWatchdogTimer(MainContext& ctx) {
  ctx.s.GENERATION = kFalse;
  enable(ctx.timers.Timer2);
  for (SilenceObserver* o : ctx.silenceObservers) o->monitorSilent();
}

void onBlinkTimer(MainContext& ctx) {
  Rgb& bg = ctx.c.gener.background;
  bg = (bg == colours::kSystemMenu) ? colours::kRed : colours::kSystemMenu;
}

}  // namespace vzr
