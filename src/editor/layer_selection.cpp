/*
 * Makes the layer of a pressed row label current, then selects the row or opens the layer menu
 * over it. rowLabelPressed sets CUR_LAYER first, since the selection shows the current layer. Both
 * paths set SELROW, which removeLayer combines with the scroll page to find its layer.
 */
#include "editor/layer_selection.h"

#include "base/number_text.h"
#include "editor/layer_editing.h"
#include "plots/plots.h"
#include "run/samples.h"
#include "window/main_context.h"

namespace vzr {
namespace {

void selectRow(MainContext& ctx, int row) {
  ProgramState& s = ctx.s;
  MainControls& c = ctx.c;
  if (s.SELROW >= 1 && s.SELROW <= kRowsPerPage) {
    // The old row is reset before the new one is marked, so pressing the selected row again leaves
    // it bordered.
    Control& previous = c.Labeln[static_cast<std::size_t>(s.SELROW)];
    previous.border = false;
    previous.background = colours::kRowGrey;
  }
  s.SELROW = static_cast<std::int16_t>(row);
  Control& label = c.Labeln[static_cast<std::size_t>(row)];
  label.border = true;
  label.background = colours::kRowGrey;

  s.MEASHUREMENT = kFalse;
  // Must come before SHOWPLOTS, or the former run would be drawn under the new layer.
  clearRunLog(ctx);

  const LayerRecord& layer = s.current();
  c.Text17.text = integerText(layer.THRESHOLD);
  c.Text18.visible = true;
  c.Text18.text = layer.MATERIAL;
  c.Text14.text = integerText(layer.THRESHOLD);
  SHOWPLOTS(ctx);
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
  // The limit is the slots, not LAYER_COUNT: in an empty program the placeholder in row 1 selects
  // layer 1, where a first layer can be inserted.
  if (!LayerProgram::isLayerNumber(k)) return;
  ctx.s.program.CUR_LAYER = static_cast<std::int16_t>(k);
  switch (button) {
    case MouseButton::Left:
      selectRow(ctx, row);
      break;
    case MouseButton::Right:
      openLayerMenu(ctx, row);
      break;
    case MouseButton::Middle:
    case MouseButton::Other:
      break;
  }
}

}  // namespace vzr
