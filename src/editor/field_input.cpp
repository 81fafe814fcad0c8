#include "editor/field_input.h"

#include "base/leading_number.h"
#include "base/number_text.h"
#include "base/rounding.h"
#include "editor/current_layer.h"
#include "editor/table_view.h"
#include "editor/threshold_typing.h"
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
  if (row < 1 || row > kRowsPerPage) return 0;
  const int k = kRowsPerPage * ctx.c.VSK.value + row;
  return LayerProgram::isLayerNumber(k) ? k : 0;
}

// What the operator typed, where a comma stands for the decimal point as
// much as a point does.
double typedNumber(std::string_view text) {
  return leadingNumber(text, DecimalMark::PointOrComma);
}

// Stores the cell's leading number into `field` when it fits a single, and
// shows the stored value.
void storeSingle(Control& cell, float& field) {
  if (const auto v = roundToSingle(typedNumber(cell.text))) field = *v;
  cell.text = singleText(field);
}

}  // namespace

void thresholdCellChanged(MainContext& ctx, int row) {
  const int k = layerOfRow(ctx, row);
  if (k == 0) return;
  ProgramState& s = ctx.s;
  Control& cell = ctx.c.tabporthic[static_cast<std::size_t>(row)];

  LayerRecord& layer = s.program.layer(k);
  if (const auto stored = roundHalfEvenInt16(typedNumber(cell.text))) layer.THRESHOLD = *stored;
  cell.text = integerText(layer.THRESHOLD);
  ctx.c.Text17.text = integerText(s.current().THRESHOLD);
  s.RATE_SCALE = 5.0F;
  ctx.c.Label18.text = singleText(s.RATE_SCALE);
  showCurrentLayer(ctx);
}

std::size_t cellEdited(MainContext& ctx, CellColumn column, int row, std::string_view text,
                       std::size_t caret) {
  if (row < 1 || row > kRowsPerPage) return caret;
  Control& cell = columnOf(ctx.c, column)[static_cast<std::size_t>(row)];
  if (column != CellColumn::tabporthic) {
    cell.text = std::string(text);
    return caret;
  }
  const std::string before = cell.text;
  TypedText typed = thresholdEdit(before, text, caret);
  cell.text = typed.text;
  thresholdCellChanged(ctx, row);
  return caretAfterRewrite(before, typed.text, typed.caret, cell.text);
}

void cellLeft(MainContext& ctx, CellColumn column, int row) {
  const int k = layerOfRow(ctx, row);
  if (k == 0) return;
  LayerRecord& layer = ctx.s.program.layer(k);
  Control& cell = columnOf(ctx.c, column)[static_cast<std::size_t>(row)];
  switch (column) {
    case CellColumn::tabporthic:
      thresholdCellChanged(ctx, row);
      break;
    case CellColumn::tabp:
      cell.text = densityText(layer);
      break;
    case CellColumn::tabz:
      storeSingle(cell, layer.ZFACTOR);
      SHOWPLOTS(ctx);
      break;
    case CellColumn::tabkgf:
      storeSingle(cell, layer.KGF);
      break;
  }
}

void kcalEdited(MainContext& ctx, std::string_view text) {
  ctx.c.Text10.text = std::string(text);
  ctx.s.COEFEDIT = true;
}

void kcalFocusReceived(MainContext& ctx) {
  ctx.s.COEFEDIT = false;
}

void kcalLeft(MainContext& ctx) {
  if (!ctx.s.COEFEDIT) return;
  storeSingle(ctx.c.Text10, ctx.s.KCAL);
  ctx.s.COEFEDIT = false;
}

}  // namespace vzr
