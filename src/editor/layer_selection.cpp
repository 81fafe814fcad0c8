#include "editor/layer_selection.h"

#include "base/number_text.h"
#include "editor/current_layer.h"
#include "editor/layer_editing.h"
#include "run/samples.h"
#include "window/main_context.h"

namespace vzr {
namespace {

void selectRow(MainContext& ctx, int row) {
  ProgramState& s = ctx.s;
  MainControls& c = ctx.c;
  if (s.SELROW >= 1 && s.SELROW <= kRowsPerPage) {
    Control& previous = c.Labeln[static_cast<std::size_t>(s.SELROW)];
    previous.border = false;
    previous.background = colours::kRowGrey;
  }
  s.SELROW = static_cast<std::int16_t>(row);
  Control& label = c.Labeln[static_cast<std::size_t>(row)];
  label.border = true;
  label.background = colours::kRowGrey;

  s.MEASHUREMENT = kFalse;
  clearRunLog(ctx);

  c.Text17.text = integerText(s.current().THRESHOLD);
  c.Text18.visible = true;
  showCurrentLayer(ctx);
}

void openLayerMenu(MainContext& ctx, int row) {
  Control& label = ctx.c.Labeln[static_cast<std::size_t>(row)];
  const Rgb before = label.background;
  label.background = colours::kRowMenuOpen;
  ctx.s.SELROW = static_cast<std::int16_t>(row);
  if (ctx.svc.popup) {
    if (const auto item = ctx.svc.popup->layerMenu()) layerMenuChosen(ctx, *item);
  }
  // Restored last, because removing a layer refreshes the table and repaints the labels meanwhile.
  label.background = before;
}

}  // namespace

void rowLabelPressed(MainContext& ctx, int row, MouseButton button) {
  if (row < 1 || row > kRowsPerPage) return;
  // The current layer must not change under a running measurement.
  if (ctx.s.MEASHUREMENT != kFalse) return;
  const int k = kRowsPerPage * ctx.c.VSK.value + row;
  if (!LayerProgram::isLayerNumber(k)) return;
  const bool moved = ctx.s.program.CUR_LAYER != k;
  ctx.s.program.CUR_LAYER = static_cast<std::int16_t>(k);
  if (button == MouseButton::Left) {
    selectRow(ctx, row);
    return;
  }
  // Without a selection the current layer still moves, and the run button
  // would start it: the boxes and the plots must not show the former one.
  if (moved) showCurrentLayer(ctx);
  if (button == MouseButton::Right) openLayerMenu(ctx, row);
}

}  // namespace vzr
