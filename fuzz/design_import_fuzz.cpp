// Arbitrary bytes as a design file, imported the way the menu item INPORT
// does it, twice in a row with the import state the window keeps: the file
// chosen in the open dialog, read into a program that held layers before,
// the thresholds and densities, the tooltips, the title, the post-import
// refresh and its table, and the message box. Every page of the table is
// then looked at. Checks: the counts stay within the slots, the layers done
// never exceed them, the table shows the layers as they are, a failure is
// one box titled "VZR40-2", layer 1 is shown under the port selector, and
// the import never touches a thickness, a Z factor or a layer above the
// count, nor sets a started flag, nor clears one without its thickness.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/main_window.h"
#include "base/number_text.h"
#include "editor/table_view.h"
#include "files/design_import.h"
#include "files/layer_program_file.h"
#include "fuzz_support.h"
#include "state/program_state.h"

using vzr::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The reader alone.
  {
    vzr::LayerProgram program;
    program.NLAYER = 3;
    vzr::DesignImportState state;
    const auto out = vzr::importDesignBytes(bytes, program, state);
    check(program.NLAYER >= 0 && program.NLAYER <= vzr::kMaxLayers, "count outside the slots");
    check(out.layersDone >= 0 && out.layersDone <= program.NLAYER, "more layers done than held");
    check(out.layersDone == 0 || out.read, "layers done from records not read");
  }

  const std::string path = vzr::fuzz::putFile("design.anl", bytes);
  vzr::fuzz::Platform p;
  vzr::MainWindow w(p.fakes.state, p.services());
  w.startUp();
  vzr::ProgramState& s = p.fakes.state;
  for (int k = 1; k <= vzr::kMaxLayers; ++k) {
    vzr::LayerRecord& l = s.program.layer(k);
    l.MATERIAL = "m" + std::to_string(k);
    l.THICK = static_cast<std::int16_t>(k);
    l.ZFACTOR = static_cast<float>(k) / 4.0F;
    l.STARTED = vzr::kTrue;
    l.reachedA = static_cast<double>(k);
  }
  s.program.NLAYER = s.program.LAYER_COUNT = 12;
  vzr::MainContext& ctx = w.context();
  vzr::SHOWTAB(ctx);
  const vzr::ProgramState before = s;
  const std::string loadedTitle = std::string(vzr::kLoadedTitlePrefix) + path;

  auto& boxes = p.fakes.dialogs.boxes;
  for (int pass = 0; pass < 2; ++pass) {
    const vzr::ProgramState start = s;
    const std::string titleBefore = w.controls().title;
    boxes.clear();
    p.fakes.fileDialogs.answers = {path};
    w.importDesign();
    check(boxes.size() <= 1, "more than one box for one import");
    if (!boxes.empty())
      check(boxes[0].title == "VZR40-2", "the box of an import has another title");
    const std::string& title = w.controls().title;
    check(title == loadedTitle || (!boxes.empty() && title == titleBefore), "title after import");
    const int n = s.program.NLAYER;
    check(n >= 0 && n <= vzr::kMaxLayers, "count outside the slots");
    check(s.program.LAYER_COUNT == n, "the table counts other layers");
    check(s.program.CUR_LAYER == 1 && s.MEASHUREMENT == vzr::kFalse, "post-import refresh");
    for (int k = 0; k <= vzr::kMaxLayers; ++k) {
      const vzr::LayerRecord& l = s.program.layer(k);
      const vzr::LayerRecord& was = before.program.layer(k);
      check(l.THICK == was.THICK && l.ZFACTOR == was.ZFACTOR, "an import changed THICK or ZFACTOR");
      check(l.STARTED == vzr::kFalse || l.STARTED == start.program.layer(k).STARTED,
            "an import set a started flag");
      check(l.STARTED == vzr::kFalse ? l.reachedA == 0.0 : l.reachedA == static_cast<double>(k),
            "a started mark cleared without its thickness, or a thickness changed alone");
      if (k > n || k == 0) {
        const vzr::LayerRecord& old = start.program.layer(k);
        check(l.MATERIAL == old.MATERIAL && l.KGF == old.KGF && l.THRESHOLD == old.THRESHOLD &&
                  l.DENSITY == old.DENSITY && l.STARTED == old.STARTED,
              "an import reached a layer above the count");
      }
    }
    const bool hasLayer = n >= 1;
    check(
        w.controls().Text14.text == vzr::integerText(hasLayer ? s.program.layer(1).THRESHOLD : 0) &&
            w.controls().Text18.text == (hasLayer ? s.program.layer(1).MATERIAL : std::string()),
        "the boxes under the port selector show another layer than layer 1");
    vzr::fuzz::visitEveryPage(ctx);
  }
  return 0;
}
