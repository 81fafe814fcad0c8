#pragma once

#include <cstddef>
#include <string_view>

namespace vzr {

struct MainContext;

/// The table columns the operator can type into (the thickness cells are
/// always disabled), by their control names.
enum class CellColumn { tabporthic, tabp, tabz, tabkgf };

/// Change action of the threshold cell of table row r (1..8), raised when the
/// operator changes its text, when the cell loses the focus, and when a table
/// refresh writes it with a different text. Stores the cell's leading number,
/// rounded half to even, as THRESHOLD of the layer in that row (8 * page + r);
/// a number outside -32768..32767 or not finite is not stored and THRESHOLD
/// keeps its value. Then the cell shows the stored threshold, Text17 the
/// current layer's threshold, RATE_SCALE becomes 5 (Label18 "5") and the
/// current layer is shown (showCurrentLayer: Text14, Text18, both plots).
/// Rewriting the cell here raises no further change action: it would only
/// store the same value again. Any other row is ignored.
/// In every number the operator types, "," is a decimal point as "." is
/// (DecimalMark::PointOrComma).
void thresholdCellChanged(MainContext& ctx, int row);

/// The operator changed the text of a cell of table row `row` (1..8) to `text`
/// (UTF-8), leaving the caret at byte `caret`. The cell holds the text; a
/// threshold cell then runs its change action (a lone "0" being replaced by
/// what was typed into it). Returns where the caret goes in the cell's text
/// as it now stands. Any other row is ignored.
std::size_t cellEdited(MainContext& ctx, CellColumn column, int row, std::string_view text,
                       std::size_t caret);

/// The operator left a cell of table row `row` (1..8), layer k = 8 * page +
/// row: a threshold cell runs its change action; a density cell shows the
/// layer's density and material again (nothing is stored); a Z cell stores
/// its leading number as ZFACTOR of layer k, shows it and redraws the plots;
/// a geometric cell stores it as KGF without a redraw. A number beyond the
/// single range is not stored: the cell shows the value the layer keeps.
void cellLeft(MainContext& ctx, CellColumn column, int row);

/// The operator changed the text of Text10, the KCAL box: it holds `text`
/// and counts as edited (COEFEDIT).
void kcalEdited(MainContext& ctx, std::string_view text);
/// Text10 received the focus: nothing typed there yet.
void kcalFocusReceived(MainContext& ctx);
/// Text10 lost the focus: when it was edited, KCAL takes its leading number
/// (not a number beyond the single range) and the box shows KCAL. KCAL thus
/// changes only through the operator's own edit.
void kcalLeft(MainContext& ctx);

}  // namespace vzr
