#pragma once

#include "window/controls.h"

namespace vzr {

struct MainContext;

/// A mouse button pressed on the row-number label of table row `row` (1..8;
/// any other row is ignored). Ignored altogether while MEASHUREMENT is true.
/// Otherwise CUR_LAYER becomes the layer of that row (8 * page + row), and:
/// - left: the previously selected row loses its border, the row becomes
///   SELROW with a border, the run log and the stored run time are cleared,
///   Text17 shows the layer's threshold, Text18 appears, and the layer is
///   shown (showCurrentLayer: Text14, Text18, the plots, an empty grid with
///   the new layer's lines);
/// - any other button: the layer is shown when it was not current before
///   (the run log stays); with the right button, the row then becomes
///   SELROW and its label turns 200, 200, 200 while the pop-up "Слой" menu
///   is open; the chosen item runs before the menu call returns, and the
///   label then takes back the colour it had before.
void rowLabelPressed(MainContext& ctx, int row, MouseButton button);

}  // namespace vzr
