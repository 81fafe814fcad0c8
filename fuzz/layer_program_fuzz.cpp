// Arbitrary bytes as a layer-program file, read the way the menu item Load
// does it: the file chosen in the open dialog, read into a program that held
// layers before, the tooltips, the title, the post-load refresh and its table,
// and the message box. Checks: the counts stay within the slots, the table
// shows the layers as they are on the page the load shows, a failure is one
// box titled "VZR40-2" naming its line and leaves the title alone, and
// nothing outside the file's reach changes. Every page of the table a load
// leaves is looked at by the layer_program_pages target, and what it leaves
// saved and loaded again by layer_program_save: this one leaves them out so
// that a campaign gets through many more files.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/main_window.h"
#include "base/number_text.h"
#include "editor/table_view.h"
#include "files/layer_program_file.h"
#include "fuzz_support.h"
#include "io/field_writer.h"
#include "layer_program_rig.h"
#include "state/program_state.h"

namespace {

using vzr::fuzz::check;

// Whether the two programs are written as the same bytes, as
// layerProgramBytes would tell, without writing out every layer: values of
// the same bits are written alike, and only those that differ are written.
bool writtenAlike(const vzr::LayerProgram& a, const vzr::LayerProgram& b) {
  const int n = std::clamp<int>(a.NLAYER, 0, vzr::kMaxLayers);
  if (n != std::clamp<int>(b.NLAYER, 0, vzr::kMaxLayers)) return false;
  const auto single = [](float x, float y) {
    return std::memcmp(&x, &y, sizeof x) == 0 || vzr::singleText(x) == vzr::singleText(y);
  };
  const auto text = [](const std::string& x, const std::string& y) {
    if (x == y) return true;
    vzr::FieldWriter wx, wy;
    wx.text(x);
    wy.text(y);
    return wx.bytes() == wy.bytes();
  };
  for (int k = 1; k <= n; ++k) {
    const vzr::LayerRecord& x = a.layer(k);
    const vzr::LayerRecord& y = b.layer(k);
    if (x.THICK != y.THICK || x.THRESHOLD != y.THRESHOLD || !single(x.DENSITY, y.DENSITY) ||
        !text(x.MATERIAL, y.MATERIAL) || !single(x.ZFACTOR, y.ZFACTOR) || !single(x.KGF, y.KGF))
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The menu item.
  const std::string path = vzr::fuzz::putFile("program.vzr", bytes);
  vzr::fuzz::Platform p;
  vzr::MainWindow w(p.fakes.state, p.services());
  w.startUp();
  vzr::ProgramState& s = p.fakes.state;
  vzr::fuzz::holdProgram(s);
  vzr::MainContext& ctx = w.context();
  vzr::SHOWTAB(ctx);
  const vzr::ProgramState before = s;
  const std::string titleBefore = w.controls().title;

  // What the reader makes of the bytes, on a copy of the program.
  vzr::LayerProgram expected = before.program;
  const auto read = vzr::readLayerProgram(bytes, expected);
  check(expected.NLAYER >= 0 && expected.NLAYER <= vzr::kMaxLayers, "count outside the slots");
  check(read.layersRead >= 0 && read.layersRead <= expected.NLAYER, "more layers read than held");
  check(read.status || read.status.failure().message.find("(строка ") != std::string::npos,
        "an error that names no line");
  const bool failed = !read.status;
  const bool endedEarly = !failed && read.layersRead < read.statedCount;
  // Only a failed read is asked whether it changed the program.
  const bool changed = failed && !writtenAlike(expected, before.program);

  p.fakes.fileDialogs.answers = {path};
  w.loadProgram();
  const auto& boxes = p.fakes.dialogs.boxes;
  check(boxes.size() == (failed || endedEarly ? 1U : 0U),
        "not one box for an error or an early end");
  if (!boxes.empty()) {
    check(boxes[0].title == "VZR40-2", "the box of a load has another title");
    check(boxes[0].text.starts_with(vzr::kFileEndedEarlyText) == endedEarly,
          "an early end told as an error or an error as an early end");
  }
  if (failed)
    check(w.controls().title == titleBefore, "a failed load changed the title");
  else
    check(w.controls().title == std::string(vzr::kLoadedTitlePrefix) + path, "title after a load");
  check(s.program.NLAYER >= 0 && s.program.NLAYER <= vzr::kMaxLayers, "count outside the slots");
  check(s.program.LAYER_COUNT == s.program.NLAYER, "the table counts other layers");
  check(s.program.CUR_LAYER == 1 && s.MEASHUREMENT == vzr::kFalse, "post-load refresh");
  // No program was loaded before, so the file is another program whenever
  // the load read it whole or changed anything.
  const bool cleared = !failed || changed;
  for (int k = 0; k <= vzr::kMaxLayers; ++k) {
    const vzr::LayerRecord& l = s.program.layer(k);
    const vzr::LayerRecord& was = before.program.layer(k);
    check(cleared ? l.STARTED == vzr::kFalse && l.reachedA == 0.0
                  : l.STARTED == was.STARTED && l.reachedA == was.reachedA,
          "the started marks after a load");
  }
  const bool hasLayer = s.program.LAYER_COUNT >= 1;
  check(w.controls().Text14.text == vzr::integerText(hasLayer ? s.program.layer(1).THRESHOLD : 0) &&
            w.controls().Text18.text == (hasLayer ? s.program.layer(1).MATERIAL : std::string()),
        "the boxes under the port selector show another layer than layer 1");
  check(s.KCAL == before.KCAL && s.TAKT_GO == before.TAKT_GO, "a load reached the run state");
  vzr::fuzz::checkTable(s, w.controls());
  return 0;
}
