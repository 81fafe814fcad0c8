/*
 * Brings the program state and the window controls to their starting values, and at exit stores
 * KCAL. The two ends are joined by ctx.kcalLoaded: until start-up has set it, runExit writes
 * nothing and returns success.
 */
#include "app/startup.h"

#include "app/settings_file.h"
#include "base/number_text.h"
#include "editor/field_input.h"
#include "editor/table_view.h"
#include "link/port_opening.h"
#include "plots/plots.h"

namespace vzr {

void runStartUp(MainContext& ctx) {
  ProgramState& s = ctx.s;
  MainControls& c = ctx.c;

  emptyProgram(s);

  s.PORT_NO = 1;
  c.Combo3.text = "1";
  COMOPEN(ctx);

  INIT_LAYERS(s);
  SHOWTAB(ctx);

  initialScales(s);
  c.Text10.text = singleText(s.KCAL);
  SHOWPLOTS(ctx);

  s.RATE_SCALE = 5.0F;
  c.Label18.text = singleText(s.RATE_SCALE);

  // Whatever s.KCAL held when Text10 was first filled is replaced here, so the box is filled
  // again.
  s.KCAL = readSettings(ctx.svc.files.dataDir());
  ctx.kcalLoaded = true;
  c.Text10.text = singleText(s.KCAL);
}

Status runExit(MainContext& ctx) {
  if (!ctx.kcalLoaded) return {};
  // A coefficient still being typed is taken as leaving the box would take it.
  kcalLeft(ctx, OnRefusal::KeepSilent);
  return writeSettings(ctx.svc.files.dataDir(), ctx.s.KCAL);
}

}  // namespace vzr
