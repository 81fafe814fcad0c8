// Arbitrary bytes as a layer-program file, read the way the menu item Load
// does it: the file chosen in the open dialog, read into a program that held
// layers before, the tooltips, the title, the post-load refresh and its table,
// and the message box. Every page of the table is then looked at, and the
// program is saved and loaded again. Checks: the counts stay within the
// slots, the table shows the layers as they are, a failure is one box titled
// "VZR40-2" naming its line and leaves the title alone, a program read whole
// saves to bytes that read back the same, and nothing outside the file's
// reach changes. The same bytes are also taken as the values of a program
// (any bits for the reals, any text for the names), which is saved and
// loaded: a save either refuses with one box or writes a file that loads
// back whole, value for value as the program writes them.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/main_window.h"
#include "base/number_text.h"
#include "editor/table_view.h"
#include "files/layer_program_file.h"
#include "fuzz_support.h"
#include "state/program_state.h"

namespace {

using vzr::fuzz::check;

// Layers 1..12 of the program held before the load, each unlike the others.
void holdProgram(vzr::ProgramState& s) {
  for (int k = 1; k <= vzr::kMaxLayers; ++k) {
    vzr::LayerRecord& l = s.program.layer(k);
    l.MATERIAL = "m" + std::to_string(k);
    l.THICK = static_cast<std::int16_t>(k);
    l.THRESHOLD = static_cast<std::int16_t>(100 * k);
    l.STARTED = k % 2 == 1 ? vzr::kTrue : vzr::kFalse;
    l.reachedA = k % 2 == 1 ? 10.0 * k : 0.0;
  }
  s.program.NLAYER = s.program.LAYER_COUNT = 12;
  s.program.CUR_LAYER = 5;
  s.MEASHUREMENT = vzr::kTrue;
}

// Layers made of the input's bytes, saved by the menu item and loaded back.
void saveThenLoad(const std::uint8_t* data, std::size_t size) {
  vzr::fuzz::Script in(data, size);
  vzr::fuzz::Platform p;
  vzr::MainWindow w(p.fakes.state, p.services());
  w.startUp();
  vzr::LayerProgram& program = p.fakes.state.program;
  const int n = in.byte() % (vzr::kMaxLayers + 1);
  program.NLAYER = program.LAYER_COUNT = static_cast<std::int16_t>(n);
  for (int k = 1; k <= n; ++k) {
    vzr::LayerRecord& l = program.layer(k);
    l.THICK = static_cast<std::int16_t>(in.byte() | (in.byte() << 8));
    l.THRESHOLD = static_cast<std::int16_t>(in.byte() | (in.byte() << 8));
    l.DENSITY = in.single();
    l.MATERIAL = in.text();
    l.ZFACTOR = in.single();
    l.KGF = in.single();
  }
  const std::string path = vzr::fuzz::scratchDir() + "/made.vzr";
  std::remove(path.c_str());
  p.fakes.fileDialogs.answers = {path};
  w.saveProgram();
  const auto& boxes = p.fakes.dialogs.boxes;
  check(boxes.size() <= 1, "more than one box for one save");
  const std::string saved = vzr::fuzz::fileBytes(path);
  if (!boxes.empty()) {
    check(saved.empty(), "a refused save wrote a file");
    check(vzr::unwritableValue(program).has_value(), "a save refused a program it can write");
    return;
  }
  check(saved == vzr::layerProgramBytes(program), "the file saved is not the program");
  vzr::LayerProgram back;
  const auto out = vzr::readLayerProgram(saved, back);
  check(out.status.ok(), "a saved program does not load");
  check(back.NLAYER == n && out.layersRead == n, "a saved program loads another count");
  for (int k = 1; k <= n; ++k) {
    const vzr::LayerRecord& a = program.layer(k);
    const vzr::LayerRecord& b = back.layer(k);
    check(a.THICK == b.THICK && a.THRESHOLD == b.THRESHOLD, "an integer came back another");
    check(vzr::singleText(a.DENSITY) == vzr::singleText(b.DENSITY) &&
              vzr::singleText(a.ZFACTOR) == vzr::singleText(b.ZFACTOR) &&
              vzr::singleText(a.KGF) == vzr::singleText(b.KGF),
          "a real came back another");
  }
  check(vzr::layerProgramBytes(back) == saved, "a saved program loads other values");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The reader alone.
  {
    vzr::LayerProgram program;
    program.NLAYER = 3;
    const auto out = vzr::readLayerProgram(bytes, program);
    check(program.NLAYER >= 0 && program.NLAYER <= vzr::kMaxLayers, "count outside the slots");
    check(out.layersRead >= 0 && out.layersRead <= program.NLAYER, "more layers read than held");
    check(out.status || out.status.failure().message.find("(строка ") != std::string::npos,
          "an error that names no line");
  }

  // The menu item.
  const std::string path = vzr::fuzz::putFile("program.vzr", bytes);
  vzr::fuzz::Platform p;
  vzr::MainWindow w(p.fakes.state, p.services());
  w.startUp();
  vzr::ProgramState& s = p.fakes.state;
  holdProgram(s);
  vzr::MainContext& ctx = w.context();
  vzr::SHOWTAB(ctx);
  const vzr::ProgramState before = s;
  const std::string titleBefore = w.controls().title;

  // What the reader makes of the bytes, on a copy of the program.
  vzr::LayerProgram expected = before.program;
  const auto read = vzr::readLayerProgram(bytes, expected);
  const bool failed = !read.status;
  const bool endedEarly = !failed && read.layersRead < read.statedCount;
  const bool changed = vzr::layerProgramBytes(expected) != vzr::layerProgramBytes(before.program);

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
  vzr::fuzz::visitEveryPage(ctx);

  // What was loaded saves and loads back the same.
  if (!failed) {
    const std::string again = vzr::fuzz::scratchDir() + "/again.vzr";
    p.fakes.dialogs.boxes.clear();  // an early end was told
    p.fakes.fileDialogs.answers = {again};
    w.saveProgram();
    check(boxes.empty(), "saving into the scratch folder failed");
    const std::string saved = vzr::fuzz::fileBytes(again);
    check(saved == vzr::layerProgramBytes(s.program), "the file saved is not the program");
    vzr::LayerProgram back;
    const auto out = vzr::readLayerProgram(saved, back);
    check(out.status.ok(), "a saved program does not load");
    check(back.NLAYER == s.program.NLAYER && out.layersRead == back.NLAYER,
          "a saved program loads another count");
    check(vzr::layerProgramBytes(back) == saved, "a saved program loads other values");
  }

  saveThenLoad(data, size);
  return 0;
}
