#include "editor/field_input.h"

#include <optional>
#include <string>

#include "base/number_reading.h"
#include "base/number_text.h"
#include "base/rounding.h"
#include "editor/current_layer.h"
#include "editor/table_view.h"
#include "editor/threshold_typing.h"
#include "link/receive_path.h"
#include "plots/plots.h"
#include "window/main_context.h"

namespace vzr {
namespace {

RowControls& columnOf(MainControls& c, CellColumn column) {
  switch (column) {
    case CellColumn::tabporthic:
      return c.tabporthic;
    case CellColumn::tabp:
      return c.tabp;
    case CellColumn::tabz:
      return c.tabz;
    case CellColumn::tabkgf:
      break;
  }
  return c.tabkgf;
}

// The layer shown in table row r, or 0 for a row outside the table or a page
// whose rows would lie beyond the slots.
int layerOfRow(const MainContext& ctx, int row) {
  // With 8 rows a page, page 1 and row 3 give layer 11. Callers take 0 as nothing to do.
  if (row < 1 || row > kRowsPerPage) return 0;
  const int k = kRowsPerPage * ctx.c.VSK.value + row;
  return LayerProgram::isLayerNumber(k) ? k : 0;
}

// What the operator typed, as one number: blanks around it, a "+", and ","
// as a decimal point as much as ".".
std::optional<double> typedNumber(std::string_view text) {
  return wholeNumber(text, kTypedNumber);
}

// The typed text as the refusal quotes it: a long one cut short.
std::string quoted(std::string_view typed) {
  constexpr std::size_t kLongest = 40;
  std::string shown(typed.substr(0, kLongest));
  // Not inside a UTF-8 sequence.
  while (shown.size() < typed.size() && !shown.empty() &&
         (static_cast<unsigned char>(typed[shown.size()]) & 0xC0) == 0x80)
    shown.pop_back();
  if (shown.size() < typed.size()) shown += "…";
  return "«" + shown + "»";
}

// The refusal's text: what the field takes, then what was typed where, and
// what the field keeps. `layer` 0: the box is no layer's (K).
std::string refusal(std::string_view rule, int layer, std::string_view typed,
                    std::string_view kept) {
  std::string text(rule);
  text += "\n";
  text += layer > 0 ? "Слой " + integerText(layer) + ": введено " : std::string("Введено ");
  text += quoted(typed) + ", остаётся " + std::string(kept) + ".";
  return text;
}

void clearTyped(MainContext& ctx, CellColumn column, int row) {
  if (ctx.typedCell == CellPlace{column, row}) ctx.typedCell.reset();
}

// What the cell of layer k shows of the value the layer keeps.
std::string keptText(CellColumn column, const LayerRecord& layer) {
  switch (column) {
    case CellColumn::tabporthic:
      return integerText(layer.THRESHOLD);
    case CellColumn::tabp:
      return densityText(layer);
    case CellColumn::tabz:
      return singleText(layer.ZFACTOR);
    case CellColumn::tabkgf:
      break;
  }
  return singleText(layer.KGF);
}

bool storeThreshold(MainContext& ctx, int row, int k, OnRefusal onRefusal) {
  Control& cell = ctx.c.tabporthic[static_cast<std::size_t>(row)];
  LayerRecord& layer = ctx.s.program.layer(k);
  const auto number = typedNumber(cell.text);
  const auto whole = number ? roundHalfEvenInt16(*number) : std::nullopt;
  if (!whole || *whole < 0) {
    const std::string typed = cell.text;
    cell.text = integerText(layer.THRESHOLD);
    if (onRefusal == OnRefusal::Tell)
      ctx.svc.dialogs.message(refusal(kThresholdRule, k, typed, cell.text), kValueRefusedTitle);
    return false;
  }
  layer.THRESHOLD = *whole;
  thresholdCellChanged(ctx, row);
  return true;
}

// Stores the number typed into `cell` into `field` when it fits a single
// and `accepted` holds for it; the cell shows the value kept either way.
bool storeSingle(MainContext& ctx, Control& cell, float& field, std::string_view rule, int layer,
                 OnRefusal onRefusal, bool (*accepted)(float)) {
  const auto number = typedNumber(cell.text);
  const auto single = number ? roundToSingle(*number) : std::nullopt;
  const bool ok = single && accepted(*single);
  const std::string typed = cell.text;
  if (ok) field = *single;
  cell.text = singleText(field);
  if (!ok && onRefusal == OnRefusal::Tell)
    ctx.svc.dialogs.message(refusal(rule, layer, typed, cell.text), kValueRefusedTitle);
  return ok;
}

bool anyNumber(float) {
  return true;
}
bool aboveZero(float v) {
  return v > 0.0F;
}

}  // namespace

void thresholdCellChanged(MainContext& ctx, int row) {
  const int k = layerOfRow(ctx, row);
  if (k == 0) return;
  ProgramState& s = ctx.s;
  ctx.c.tabporthic[static_cast<std::size_t>(row)].text = integerText(s.program.layer(k).THRESHOLD);
  ctx.c.Text17.text = integerText(s.current().THRESHOLD);
  s.RATE_SCALE = 5.0F;
  ctx.c.Label18.text = singleText(s.RATE_SCALE);
  showCurrentLayer(ctx);
}

std::size_t cellEdited(MainContext& ctx, CellColumn column, int row, std::string_view text,
                       std::size_t caret) {
  if (row < 1 || row > kRowsPerPage) return caret;
  Control& cell = columnOf(ctx.c, column)[static_cast<std::size_t>(row)];
  ctx.typedCell = CellPlace{column, row};
  if (column != CellColumn::tabporthic) {
    cell.text = std::string(text);
    return caret;
  }
  TypedText typed = thresholdEdit(cell.text, text, caret);
  cell.text = std::move(typed.text);
  return typed.caret;
}

bool cellLeft(MainContext& ctx, CellColumn column, int row, OnRefusal onRefusal) {
  clearTyped(ctx, column, row);
  const int k = layerOfRow(ctx, row);
  if (k == 0) return true;
  LayerRecord& layer = ctx.s.program.layer(k);
  Control& cell = columnOf(ctx.c, column)[static_cast<std::size_t>(row)];
  switch (column) {
    case CellColumn::tabporthic:
      return storeThreshold(ctx, row, k, onRefusal);
    case CellColumn::tabp:
      cell.text = densityText(layer);
      return true;
    case CellColumn::tabz: {
      const bool ok = storeSingle(ctx, cell, layer.ZFACTOR, kZfactorRule, k, onRefusal, anyNumber);
      if (ok) SHOWPLOTS(ctx);
      return ok;
    }
    case CellColumn::tabkgf:
      break;
  }
  const bool ok = storeSingle(ctx, cell, layer.KGF, kKgfRule, k, onRefusal, anyNumber);
  if (ok && k == ctx.s.program.CUR_LAYER) retakeRunValues(ctx);
  return ok;
}

void cellEscaped(MainContext& ctx, CellColumn column, int row) {
  clearTyped(ctx, column, row);
  const int k = layerOfRow(ctx, row);
  if (k == 0) return;
  columnOf(ctx.c, column)[static_cast<std::size_t>(row)].text =
      keptText(column, ctx.s.program.layer(k));
}

void kcalEdited(MainContext& ctx, std::string_view text) {
  ctx.c.Text10.text = std::string(text);
  ctx.s.COEFEDIT = true;
}

void kcalFocusReceived(MainContext& ctx) {
  ctx.s.COEFEDIT = false;
}

bool kcalLeft(MainContext& ctx, OnRefusal onRefusal) {
  if (!ctx.s.COEFEDIT) return true;
  ctx.s.COEFEDIT = false;
  const bool ok = storeSingle(ctx, ctx.c.Text10, ctx.s.KCAL, kKcalRule, 0, onRefusal, aboveZero);
  if (ok) retakeRunValues(ctx);
  return ok;
}

void kcalEscaped(MainContext& ctx) {
  ctx.s.COEFEDIT = false;
  ctx.c.Text10.text = singleText(ctx.s.KCAL);
}

bool commitTyping(MainContext& ctx, OnRefusal onRefusal) {
  bool ok = kcalLeft(ctx, onRefusal);
  if (const auto cell = ctx.typedCell) ok = cellLeft(ctx, cell->column, cell->row, onRefusal) && ok;
  return ok;
}

}  // namespace vzr
