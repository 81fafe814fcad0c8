#include "editor/new_project.h"

#include "base/number_text.h"
#include "editor/table_view.h"
#include "plots/plots.h"
#include "run/run_control.h"
#include "window/main_context.h"

namespace vzr {

void newProject(MainContext& ctx) {
  if (refusedDuringRun(ctx)) return;
  ProgramState& s = ctx.s;
  MainControls& c = ctx.c;
  s.program.NLAYER = 0;
  s.program.LAYER_COUNT = 0;
  s.STATUS_BYTE = 0;
  s.SELROW = 1;
  s.program.CUR_LAYER = 1;
  for (int k = 1; k <= kMaxLayers; ++k) s.program.layer(k).STARTED = kFalse;
  INIT_LAYERS(s);
  SHOWTAB(ctx);

  s.SCALE_RATE = 1;
  s.SCALE_THICK = 1;
  s.SCALE_TIME = 1;
  s.RATE_SCALE = 5.0F;
  c.Label18.text = singleText(s.RATE_SCALE);

  // The box shows KCAL itself again: whatever was typed there is gone, so
  // leaving the box must not read its text back into KCAL.
  c.Text10.text = singleText(s.KCAL);
  s.COEFEDIT = false;
  SHOWPLOTS(ctx);
}

}  // namespace vzr
