// Arbitrary bytes as a layer-program file loaded by the menu item Load over
// a program that held layers, then every page of the table looked at (the
// scroll bar moved to each in turn). The Load's own checks are the
// layer_program target's. Checks: each page shows the rows of the layers on
// it as SHOWTAB draws them, and nothing in the rows beyond the last layer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/main_window.h"
#include "editor/table_view.h"
#include "fuzz_support.h"
#include "layer_program_rig.h"
#include "state/program_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = vzr::fuzz::putFile("program.vzr", bytes);
  vzr::fuzz::Platform p;
  vzr::MainWindow w(p.fakes.state, p.services());
  w.startUp();
  vzr::fuzz::holdProgram(p.fakes.state);
  vzr::MainContext& ctx = w.context();
  vzr::SHOWTAB(ctx);
  p.fakes.fileDialogs.answers = {path};
  w.loadProgram();
  vzr::fuzz::visitEveryPage(ctx);
  return 0;
}
