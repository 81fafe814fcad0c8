#include "editor/current_layer.h"

#include "base/number_text.h"
#include "plots/plots.h"
#include "window/main_context.h"

namespace vzr {

void showCurrentLayer(MainContext& ctx) {
  const LayerProgram& prog = ctx.s.program;
  // A slot past the end keeps the values of a removed layer: no layer the
  // run button would start, so nothing of it is shown.
  const bool isLayer = prog.CUR_LAYER >= 1 && prog.CUR_LAYER <= prog.LAYER_COUNT;
  const LayerRecord& layer = ctx.s.current();
  ctx.c.Text14.text = integerText(isLayer ? layer.THRESHOLD : 0);
  ctx.c.Text18.text = isLayer ? layer.MATERIAL : std::string();
  SHOWPLOTS(ctx);
}

}  // namespace vzr
