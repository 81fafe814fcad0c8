#pragma once

#include <string>

namespace vzr {

struct LayerRecord;
struct MainContext;

/// Text of a density cell: the density as a single text, a blank, then the
/// material name in round brackets, e.g. "2.2 (sio2)". Shown by the table and
/// restored when a density cell is left.
std::string densityText(const LayerRecord& layer);

/// Refreshes the layer table from the program: the scroll range (last page
/// (LAYER_COUNT - 1) div 8, 0 for up to 8 layers) into VSK.max and LASTPAGE,
/// the scroll value held to it, and the eight rows of the page on display,
/// row r showing layer 8 * page + r. An empty program shows only the label "0"
/// in row 1. Thickness cells are disabled and light green for started layers.
/// A threshold cell written with a text other than the one it showed raises
/// its change action (thresholdCellChanged). Changes no layer data itself.
void SHOWTAB(MainContext& ctx);

/// The scroll bar moved to page `value` (held to its range): refreshes the table.
void scrollChanged(MainContext& ctx, int value);

}  // namespace vzr
