#include "editor/layer_editing.h"

#include "base/number_text.h"
#include "editor/table_view.h"
#include "plots/plots.h"
#include "window/main_context.h"

namespace vzr {

void insert_layer(MainContext& ctx) {
  LayerProgram& prog = ctx.s.program;
  const int n = prog.LAYER_COUNT;
  const int c = prog.CUR_LAYER;
  // The current layer is at most one past the end; a number outside the
  // slots (which no operation produces) inserts nothing rather than leave a
  // gap or address a slot that does not exist.
  if (n >= 0 && n < kInsertLimit && c >= 1 && c <= n + 1) {
    for (int i = n; i >= c; --i) prog.layer(i + 1) = prog.layer(i);
    LayerRecord& layer = prog.layer(c);
    layer.THICK = 0;
    layer.THRESHOLD = 0;
    layer.DENSITY = 0.0F;
    layer.ZFACTOR = 1.0F;
    layer.KGF = 100.0F;
    layer.STARTED = kFalse;
    if (c <= kRowsPerPage) ctx.c.tabp[static_cast<std::size_t>(c)].tooltip = "1";
    prog.LAYER_COUNT = static_cast<std::int16_t>(n + 1);
    prog.NLAYER = static_cast<std::int16_t>(prog.NLAYER + 1);
    SHOWTAB(ctx);
  }
  ctx.c.Text14.text = integerText(prog.layer(c).THRESHOLD);
  SHOWPLOTS(ctx);
}

}  // namespace vzr
