// Reads arbitrary bytes as a layer-program file into a full program, then
// checks the reader's promises: the count stays within the slots, no more
// layers are reported read than the program holds, a file that read without
// error and in full saves back to bytes that read the same, and an error
// always names its line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/layer_program_file.h"
#include "state/program_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  vzr::LayerProgram program;
  program.NLAYER = 3;
  const auto out = vzr::readLayerProgram(bytes, program);
  if (program.NLAYER < 0 || program.NLAYER > vzr::kMaxLayers) std::abort();
  if (out.layersRead < 0 || out.layersRead > program.NLAYER) std::abort();
  if (!out.status && out.status.failure().message.find("(строка ") == std::string::npos)
    std::abort();
  if (out.status && out.layersRead == program.NLAYER) {
    const std::string saved = vzr::layerProgramBytes(program);
    vzr::LayerProgram again;
    const auto back = vzr::readLayerProgram(saved, again);
    if (!back.status || back.layersRead != program.NLAYER) std::abort();
    if (vzr::layerProgramBytes(again) != saved) std::abort();
  }
  return 0;
}
