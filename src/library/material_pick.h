#pragma once

#include "window/controls.h"

namespace vzr {

struct LibraryContext;

/// A mouse press on the name cell of row k (1..24). The left button on a
/// shown name picks the material: a layer is inserted at CUR_LAYER
/// (insert_layer), the cell turns white for good, LIB_NAME(k) takes the
/// cell's text, the new layer gets the name, LIB_DENSITY(k) and
/// LIB_ZFACTOR(k), the layer table is refreshed, the new layer is shown as
/// the current one (the main window's showCurrentLayer: Text14, Text18, the
/// plots) and the library window hides. When the insertion is refused (a
/// run is active, the program holds 196 layers) or the material's values lie
/// beyond the single range, the operator is told and nothing changes: no
/// layer takes the material in place of its own. Any other button, row, an
/// empty row, a hidden window or a load in progress does nothing.
void namePressed(LibraryContext& ctx, int k, MouseButton button);

/// A mouse press on the density or Z cell of row k (1..24): the left button
/// on a filled row of the shown window selects that material for the
/// editing commands (LIB_SEL, the row's cells framed), unless a load or a
/// rewrite of the file is running. Anything else does nothing.
void valuePressed(LibraryContext& ctx, int k, MouseButton button);

}  // namespace vzr
