#pragma once

#include <cstddef>
#include <string_view>

#include "window/controls.h"

namespace vzr {

struct MainContext;

/// Title of the box that refuses a typed value.
inline constexpr std::string_view kValueRefusedTitle = "ЗНАЧЕНИЕ НЕ ПРИНЯТО";
/// What a threshold cell takes, for the refusal of anything else.
inline constexpr std::string_view kThresholdRule =
    "Пороговая толщина — целое число ангстрем от 0 до 32767, например 1200.";
/// What a Z cell takes.
inline constexpr std::string_view kZfactorRule = "Z-фактор — число, например 1 или 0,43.";
/// What a geometric factor cell takes.
inline constexpr std::string_view kKgfRule =
    "Геометрический фактор — число процентов, например 100 или 97,5.";
/// What the K box Text10 takes.
inline constexpr std::string_view kKcalRule = "Коэффициент K — число больше 0, например 1,75.";

/// Whether a refused value is told in a box: not at the exit or a signal,
/// where nobody may be there to answer it.
enum class OnRefusal { Tell, KeepSilent };

/// The change steps of the threshold cell of table row r (1..8) once the
/// layer in that row (8 * page + r) holds its threshold: the cell shows the
/// layer's threshold, Text17 the current layer's, RATE_SCALE becomes 5
/// (Label18 "5") and the current layer is shown (showCurrentLayer: Text14,
/// Text18, both plots). A table refresh runs them for every threshold cell
/// whose text it changes. Any other row is ignored.
void thresholdCellChanged(MainContext& ctx, int row);

/// The operator changed the text of a cell of table row `row` (1..8) to `text`
/// (UTF-8), leaving the caret at byte `caret`. The cell holds the text and is
/// the cell being typed into (MainContext::typedCell); nothing is stored until
/// it is left (a lone "0" in a threshold cell is replaced by what was typed
/// into it). Returns where the caret goes in the cell's text as it now
/// stands. Any other row is ignored.
std::size_t cellEdited(MainContext& ctx, CellColumn column, int row, std::string_view text,
                       std::size_t caret);

/// The operator left a cell of table row `row` (1..8), or pressed Enter in
/// it: the value typed is taken for layer k = 8 * page + row. The text must
/// be one number as the operator types it (blanks around it, "," or "." as
/// the decimal mark). A threshold is rounded half to even and must lie in
/// 0..32767, then stored with its change steps; a Z factor or a geometric
/// factor must fit a single and is stored (a Z factor then redraws the
/// plots; a geometric factor of the running layer takes the run's values
/// again, retakeRunValues). A density cell shows the layer's density and
/// material again (nothing is stored). Anything else is refused: the cell
/// shows the value the layer keeps, and with OnRefusal::Tell a box names the
/// field, what it takes and what was typed. Returns false when refused.
bool cellLeft(MainContext& ctx, CellColumn column, int row, OnRefusal onRefusal = OnRefusal::Tell);

/// Escape in a cell of row `row`: the cell shows the value its layer keeps
/// again and is no longer being typed into.
void cellEscaped(MainContext& ctx, CellColumn column, int row);

/// The operator changed the text of Text10, the KCAL box: it holds `text`
/// and counts as edited (COEFEDIT).
void kcalEdited(MainContext& ctx, std::string_view text);
/// Text10 received the focus: nothing typed there yet.
void kcalFocusReceived(MainContext& ctx);
/// Text10 lost the focus, or Enter was pressed in it: when it was edited,
/// KCAL takes the number typed, which must be one number above 0 that fits a
/// single; during a run the run's values are taken again with it
/// (retakeRunValues). Anything else is refused as a cell's value is, and the
/// box shows KCAL. KCAL thus changes only through the operator's own edit.
/// Returns false when refused.
bool kcalLeft(MainContext& ctx, OnRefusal onRefusal = OnRefusal::Tell);
/// Escape in Text10: the box shows KCAL again, nothing typed.
void kcalEscaped(MainContext& ctx);

/// Takes the value still being typed into a cell or into Text10, if any, as
/// leaving it would: for the commands that act on the program (a file
/// command, the run button, a layer chosen, the exit). Returns false when
/// it was refused.
bool commitTyping(MainContext& ctx, OnRefusal onRefusal = OnRefusal::Tell);

}  // namespace vzr
