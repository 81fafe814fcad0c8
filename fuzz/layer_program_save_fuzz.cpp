// Arbitrary bytes as a layer-program file loaded by the menu item Load over
// a program that held layers, then what was loaded saved by the menu item
// Save and loaded again; and the same bytes taken as the values of a program
// (any bits for the reals, any text for the names), which is saved and
// loaded. The Load's own checks are the layer_program target's, its pages
// the layer_program_pages target's. Checks: a program read whole saves to
// bytes that read back the same (with the SHA-256 of what was saved noted),
// and a save of any values either refuses with one box or writes a file that
// loads back whole, value for value as the program writes them.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/main_window.h"
#include "base/sha256.h"
#include "editor/table_view.h"
#include "files/layer_program_file.h"
#include "fuzz_support.h"
#include "layer_program_rig.h"
#include "state/program_state.h"

namespace {

using vzr::fuzz::check;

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
  // Value for value as the program writes them: the same bytes again.
  check(vzr::layerProgramBytes(back) == saved, "a saved program loads other values");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = vzr::fuzz::putFile("program.vzr", bytes);
  vzr::fuzz::Platform p;
  vzr::MainWindow w(p.fakes.state, p.services());
  w.startUp();
  vzr::ProgramState& s = p.fakes.state;
  vzr::fuzz::holdProgram(s);
  vzr::SHOWTAB(w.context());
  vzr::LayerProgram expected = s.program;
  const bool failed = !vzr::readLayerProgram(bytes, expected).status;

  p.fakes.fileDialogs.answers = {path};
  w.loadProgram();
  const auto& boxes = p.fakes.dialogs.boxes;

  // What was loaded saves and loads back the same.
  if (!failed) {
    const std::string again = vzr::fuzz::scratchDir() + "/again.vzr";
    p.fakes.dialogs.boxes.clear();  // an early end was told
    p.fakes.fileDialogs.answers = {again};
    w.saveProgram();
    check(boxes.empty(), "saving into the scratch folder failed");
    const std::string saved = vzr::fuzz::fileBytes(again);
    check(saved == vzr::layerProgramBytes(s.program), "the file saved is not the program");
    check(s.programSource.path == again && s.programSource.fileSha256 == vzr::Sha256::hex(saved) &&
              !vzr::programChangedSinceSource(s),
          "the save noted another file");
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
