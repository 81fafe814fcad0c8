#pragma once

// The current layer as the window shows it outside the table: the boxes
// under the port selector and the plots.

namespace vzr {

struct MainContext;

/// Shows the current layer: Text14 its threshold and Text18 its material
/// (Text18's visibility is left as it is), or "0" and no material when
/// CUR_LAYER names no layer of the program (an empty program, the place
/// after the last layer); then redraws the plots (SHOWPLOTS), whose red
/// lines are the current layer's. Every command that changes the current
/// layer or its values ends with it, so that what the boxes and the plots
/// show is the layer the run button starts.
void showCurrentLayer(MainContext& ctx);

}  // namespace vzr
