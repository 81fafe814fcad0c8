#pragma once

namespace vzr {

struct MainContext;

/// Change action of the threshold cell of table row r (1..8), raised when the
/// operator changes its text, when the cell loses the focus, and when a table
/// refresh writes it with a different text. Stores the cell's leading number,
/// rounded half to even, as THRESHOLD of the layer in that row (8 * page + r);
/// a number outside -32768..32767 or not finite is not stored and THRESHOLD
/// keeps its value. Then Text14 and Text17 show the current layer's threshold,
/// the cell shows the stored threshold, RATE_SCALE becomes 5 (Label18 "5") and
/// both plots are redrawn. Rewriting the cell here raises no further change
/// action: it would only store the same value again. Any other row is ignored.
void thresholdCellChanged(MainContext& ctx, int row);

}  // namespace vzr
