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

  s.program.NLAYER = 0;
  s.program.LAYER_COUNT = 0;
  s.STATUS_BYTE = 0;
  s.SELROW = 1;
  s.program.CUR_LAYER = 1;

  s.PORT_NO = 1;
  c.Combo3.text = "1";
  COMOPEN(ctx);

  INIT_LAYERS(s);
  SHOWTAB(ctx);

  s.SCALE_RATE = 1;
  s.SCALE_THICK = 1;
  s.SCALE_TIME = 1;
  s.RATE_SCALE = 5.0F;
  c.Text10.text = singleText(s.KCAL);
  SHOWPLOTS(ctx);

  s.RATE_SCALE = 5.0F;
  c.Label18.text = singleText(s.RATE_SCALE);

  s.KCAL = readSettings(ctx.svc.files.dataDir());
  ctx.kcalLoaded = true;
  c.Text10.text = singleText(s.KCAL);
}

Status runExit(MainContext& ctx) {
  if (!ctx.kcalLoaded) return {};
  // A coefficient still being typed is taken as leaving the box would take it.
  kcalLeft(ctx);
  return writeSettings(ctx.svc.files.dataDir(), ctx.s.KCAL);
}

}  // namespace vzr
