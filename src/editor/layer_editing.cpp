#include "editor/layer_editing.h"

#include "editor/current_layer.h"
#include "editor/table_view.h"
#include "run/run_control.h"
#include "window/main_context.h"

namespace vzr {

bool insert_layer(MainContext& ctx) {
  if (refusedDuringRun(ctx)) return false;
  LayerProgram& prog = ctx.s.program;
  const int n = prog.LAYER_COUNT;
  const int c = prog.CUR_LAYER;
  if (n >= kInsertLimit) {
    // The caller would otherwise give the current layer the picked material
    // in place of its own.
    ctx.svc.dialogs.message(kProgramFullText, kProgramFullTitle);
    return false;
  }
  // The current layer is at most one past the end; a number outside the
  // slots (which no operation produces) inserts nothing rather than leave a
  // gap or address a slot that does not exist.
  const bool inserted = n >= 0 && c >= 1 && c <= n + 1;
  if (inserted) {
    for (int i = n; i >= c; --i) prog.layer(i + 1) = prog.layer(i);
    LayerRecord& layer = prog.layer(c);
    layer.THICK = 0;
    layer.THRESHOLD = 0;
    layer.DENSITY = 0.0F;
    layer.ZFACTOR = 1.0F;
    layer.KGF = 100.0F;
    layer.STARTED = kFalse;
    layer.reachedA = 0.0;
    if (c <= kRowsPerPage) ctx.c.tabp[static_cast<std::size_t>(c)].tooltip = "1";
    prog.LAYER_COUNT = static_cast<std::int16_t>(n + 1);
    prog.NLAYER = static_cast<std::int16_t>(prog.NLAYER + 1);
    SHOWTAB(ctx);
  }
  showCurrentLayer(ctx);
  return inserted;
}

void removeLayer(MainContext& ctx) {
  if (refusedDuringRun(ctx)) return;
  LayerProgram& prog = ctx.s.program;
  const int n = prog.LAYER_COUNT;
  const int row = ctx.s.SELROW;
  const int c = kRowsPerPage * ctx.c.VSK.value + row;
  // A selected row outside the table would name a layer of another page.
  if (row >= 1 && row <= kRowsPerPage && prog.CUR_LAYER <= n && n >= 1 && n <= kMaxLayers &&
      c >= 1 && c <= n) {
    prog.CUR_LAYER = static_cast<std::int16_t>(c);
    for (int i = c; i <= n - 1; ++i) prog.layer(i) = prog.layer(i + 1);
    prog.LAYER_COUNT = static_cast<std::int16_t>(n - 1);
    prog.NLAYER = static_cast<std::int16_t>(prog.NLAYER - 1);
    SHOWTAB(ctx);
  }
  showCurrentLayer(ctx);
}

void layerMenuChosen(MainContext& ctx, LayerMenuItem item) {
  switch (item) {
    case LayerMenuItem::inslayer:
      if (ctx.library && !refusedDuringRun(ctx)) ctx.library->show();
      break;
    case LayerMenuItem::dellayer:
      removeLayer(ctx);
      break;
    case LayerMenuItem::em:
      break;
  }
}

}  // namespace vzr
