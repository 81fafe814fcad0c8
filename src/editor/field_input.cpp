#include "editor/field_input.h"

#include "base/number_text.h"
#include "editor/leading_number.h"
#include "plots/plots.h"
#include "state/rounding.h"
#include "window/main_context.h"

namespace vzr {

void thresholdCellChanged(MainContext& ctx, int row) {
  if (row < 1 || row > kRowsPerPage) return;
  const int k = kRowsPerPage * ctx.c.VSK.value + row;
  if (!LayerProgram::isLayerNumber(k)) return;
  ProgramState& s = ctx.s;
  Control& cell = ctx.c.tabporthic[static_cast<std::size_t>(row)];

  LayerRecord& layer = s.program.layer(k);
  if (const auto stored = roundHalfEvenInt16(leadingNumber(cell.text))) layer.THRESHOLD = *stored;
  ctx.c.Text14.text = integerText(s.current().THRESHOLD);
  cell.text = integerText(layer.THRESHOLD);
  ctx.c.Text17.text = integerText(s.current().THRESHOLD);
  s.RATE_SCALE = 5.0F;
  ctx.c.Label18.text = singleText(s.RATE_SCALE);
  SHOWPLOTS(ctx);
}

}  // namespace vzr
