#include "editor/new_project.h"

#include "base/number_text.h"
#include "editor/current_layer.h"
#include "editor/table_view.h"
#include "run/run_control.h"
#include "window/main_context.h"

namespace vzr {

void newProject(MainContext& ctx) {
  if (refusedDuringRun(ctx)) return;
  ProgramState& s = ctx.s;
  MainControls& c = ctx.c;
  emptyProgram(s);
  s.programSource = {};
  clearStartedMarks(s.program);
  INIT_LAYERS(s);
  SHOWTAB(ctx);

  initialScales(s);
  c.Label18.text = singleText(s.RATE_SCALE);

  // The box shows KCAL itself again: whatever was typed there is gone, so
  // leaving the box must not read its text back into KCAL.
  c.Text10.text = singleText(s.KCAL);
  s.COEFEDIT = false;
  showCurrentLayer(ctx);
}

}  // namespace vzr
