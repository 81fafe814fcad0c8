#include "library/material_pick.h"

#include <string>

#include "base/application_title.h"
#include "library/library_load.h"
#include "window/library_context.h"

namespace vzr {

void namePressed(LibraryContext& ctx, int k, MouseButton button) {
  // A press that arrives after the window hid (the second press of a double
  // click) would insert a second layer.
  if (button != MouseButton::Left || k < 1 || k > kLibraryRows || !ctx.c.visible) return;
  LibraryState& lib = ctx.lib;
  const auto row = static_cast<std::size_t>(k);
  Control& cell = ctx.c.Labn[row];
  // While the rows are refilled a row may already hold another material than
  // the one the operator saw there, or only part of its values.
  if (!cell.visible || lib.loading) return;

  ProgramState& s = ctx.s;
  if (!libraryValuesUsable(s, k)) {
    ctx.svc.dialogs.message(std::string(kLibraryValuesOutOfRange) + "«" + cell.text + "»",
                            kApplicationTitle);
    return;
  }
  // Refused (a run is active, the program is full): the operator has been
  // told, and no layer takes the material in place of its own.
  if (!ctx.main.insertLayer()) return;
  cell.background = colours::kWhite;
  lib.LIB_NAME[row] = cell.text;
  LayerRecord& layer = s.current();
  layer.MATERIAL = lib.LIB_NAME[row];
  layer.DENSITY = s.LIB_DENSITY[row];
  layer.ZFACTOR = s.LIB_ZFACTOR[row];
  ctx.main.showTab();
  // The new layer is the current one: the material box names it, not the
  // layer it pushed down.
  ctx.main.showCurrentLayer();
  ctx.c.visible = false;
}

void valuePressed(LibraryContext& ctx, int k, MouseButton button) {
  if (button != MouseButton::Left || k < 1 || k > ctx.lib.LIB_COUNT || k > kLibraryRows ||
      !ctx.c.visible || ctx.lib.busy)
    return;
  const auto row = static_cast<std::size_t>(k);
  if (!ctx.c.Labn[row].visible) return;
  ctx.lib.LIB_SEL = static_cast<std::int16_t>(k);
  refreshEditing(ctx);
}

}  // namespace vzr
