/*
 * Resets sample count and run times; old array entries stay until overwritten.
 */
#include "run/samples.h"

#include "window/main_context.h"

namespace vzr {

void clearRunLog(MainContext& ctx) {
  ctx.s.TAKT_GO = 0;
  ctx.s.T_ACCUM = 0.0;
  ctx.s.T_ELAPSED = 0.0;
  ctx.runLogFullTold = false;
}

}  // namespace vzr
