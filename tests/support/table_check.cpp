/*
 * Works out from the program what the controls of the displayed page must hold and compares them.
 * The layer count and scroll bar come first, since the row checks compute layer numbers from them.
 * The first difference ends the check and is returned as text, so later ones go unreported.
 */
#include "support/table_check.h"

#include "base/number_text.h"
#include "editor/table_view.h"

namespace vzr::test {

std::string tableMismatch(const ProgramState& s, const MainControls& c) {
  const int n = s.program.LAYER_COUNT;
  if (n < 0 || n > kMaxLayers) return "layer count outside the slots";
  if (c.VSK.min != 0 || c.VSK.value < 0 || c.VSK.value > c.VSK.max)
    return "scroll bar out of range";
  // The last page, counted from 0: kRowsPerPage layers give 0, one more gives 1, and a full last
  // page adds no empty one.
  if (c.VSK.max != (n > kRowsPerPage ? (n - 1) / kRowsPerPage : 0)) return "scroll range";
  for (int r = 1; r <= kRowsPerPage; ++r) {
    const auto ur = static_cast<std::size_t>(r);
    const int k = kRowsPerPage * c.VSK.value + r;
    const bool shown = k <= n;
    const std::string at = " (row " + integerText(r) + ", layer " + integerText(k) + ")";
    for (const RowControls* column : {&c.tabthick, &c.tabporthic, &c.tabp, &c.tabz, &c.tabkgf})
      if ((*column)[ur].visible != shown) return "a cell shown without its layer, or hidden" + at;
    // Layer 1 exceeds a count of 0, so the label rule below would demand a hidden label here.
    if (n == 0 && r == 1) {
      if (!c.Labeln[1].visible || c.Labeln[1].text != "0") return "an empty table without its 0";
      continue;
    }
    if (c.Labeln[ur].visible != shown) return "a row label without its layer, or hidden" + at;
    // The text of hidden rows is not compared.
    if (!shown) continue;
    const LayerRecord& l = s.program.layer(k);
    if (c.Labeln[ur].text != integerText(k)) return "a row label names another layer" + at;
    if (c.tabthick[ur].text != integerText(l.THICK)) return "thickness cell" + at;
    if (c.tabporthic[ur].text != integerText(l.THRESHOLD)) return "threshold cell" + at;
    if (c.tabp[ur].text != densityText(l)) return "density cell" + at;
    if (c.tabz[ur].text != singleText(l.ZFACTOR)) return "Z cell" + at;
    if (c.tabkgf[ur].text != singleText(l.KGF)) return "geometric factor cell" + at;
  }
  return {};
}

}  // namespace vzr::test
