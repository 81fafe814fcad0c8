/*
 * Rebuilds the visible page of the layer table from the program. SHOWTAB settles the scroll range
 * first, hides all rows, then fills those that have a layer. A threshold whose text changes passes
 * through thresholdCellChanged, which reads the cell back, stores the same number and redraws the
 * plots. That action does not call SHOWTAB, so the two do not recurse.
 */
#include "editor/table_view.h"

#include <algorithm>
#include <string>

#include "base/number_text.h"
#include "editor/field_input.h"
#include "window/main_context.h"

namespace vzr {
namespace {

std::array<RowControls*, 5> cellColumns(MainControls& c) {
  return {&c.tabthick, &c.tabporthic, &c.tabp, &c.tabz, &c.tabkgf};
}

void clearRow(MainControls& c, std::size_t r) {
  Control& label = c.Labeln[r];
  label.visible = false;
  label.enabled = true;
  label.border = false;
  label.background = colours::kRowGrey;
  // Enabling matters for row 1, whose cells an empty program disables; the thickness cell is
  // disabled again below.
  for (RowControls* column : cellColumns(c)) {
    (*column)[r].visible = false;
    (*column)[r].enabled = true;
  }
  c.tabthick[r].enabled = false;
}

}  // namespace

std::string densityText(const LayerRecord& layer) {
  std::string text = singleText(layer.DENSITY);
  text.append(" (").append(layer.MATERIAL).append(")");
  return text;
}

void SHOWTAB(MainContext& ctx) {
  ProgramState& s = ctx.s;
  MainControls& c = ctx.c;
  // A count outside the slots (a damaged file, say) must not address rows of
  // layers that cannot exist.
  const int n = std::clamp<int>(s.program.LAYER_COUNT, 0, kMaxLayers);

  // 8 layers give last page 0, 9 and 16 give 1, and 17 give 2.
  const int lastPage = n > kRowsPerPage ? (n - 1) / kRowsPerPage : 0;
  c.VSK.min = 0;
  c.VSK.max = lastPage;
  s.LASTPAGE = static_cast<std::int16_t>(lastPage);
  // Must be settled before the rows are filled: thresholdCellChanged works out its layer from
  // VSK.value and has to reach the same one as the loop below.
  c.VSK.value = std::clamp(c.VSK.value, 0, lastPage);

  for (std::size_t r = 1; r <= kRowsPerPage; ++r) clearRow(c, r);

  const int page = c.VSK.value;
  int m = kRowsPerPage;
  if (page == s.LASTPAGE) {
    // For 9 layers the last page holds 9 - 8 = 1 row, for 16 it holds 8. Only an empty program
    // gives 0, and the fill loop then does not run.
    m = n - kRowsPerPage * s.LASTPAGE;
    if (m == 0) {
      c.Labeln[1].visible = true;
      c.Labeln[1].text = integerText(0);  // the placeholder "0"
      for (RowControls* column : cellColumns(c)) {
        (*column)[1].visible = false;
        (*column)[1].enabled = false;
      }
    }
  }

  for (int r = m; r >= 1; --r) {
    const auto ur = static_cast<std::size_t>(r);
    const int k = kRowsPerPage * page + r;
    const LayerRecord& layer = s.program.layer(k);
    c.Labeln[ur].text = integerText(k);
    c.Labeln[ur].visible = true;
    for (RowControls* column : cellColumns(c)) (*column)[ur].visible = true;
    c.tabthick[ur].text = integerText(layer.THICK);

    std::string threshold = integerText(layer.THRESHOLD);
    if (threshold != c.tabporthic[ur].text) {
      // Written before the call, which takes the number from the cell; an old text there would
      // overwrite the layer's threshold.
      c.tabporthic[ur].text = std::move(threshold);
      thresholdCellChanged(ctx, r);
    }

    c.tabp[ur].text = densityText(layer);
    c.tabz[ur].text = singleText(layer.ZFACTOR);
    c.tabkgf[ur].text = singleText(layer.KGF);
    c.tabthick[ur].background = colours::kWhite;
    c.Labeln[ur].border = false;
    if (layer.STARTED != kFalse) c.tabthick[ur].background = colours::kStartedCell;
  }
}

void scrollChanged(MainContext& ctx, int value) {
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires.
  ctx.c.VSK.value = std::clamp(value, ctx.c.VSK.min, std::max(ctx.c.VSK.min, ctx.c.VSK.max));
  SHOWTAB(ctx);
}

}  // namespace vzr
