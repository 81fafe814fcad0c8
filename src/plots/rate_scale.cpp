/*
 * Steps the rate plot's vertical scale by mouse press and refreshes its label; it redraws no plot
 * itself.
 */
#include "plots/rate_scale.h"

#include "base/number_text.h"

namespace vzr {

void rateScalePressed(MainContext& ctx, MouseButton button) {
  float& scale = ctx.s.RATE_SCALE;
  if (button == MouseButton::Left) scale += 1.0F;
  if (button == MouseButton::Right && scale > 1.0F) scale -= 1.0F;
  ctx.c.Label18.text = singleText(scale);
}

}  // namespace vzr
