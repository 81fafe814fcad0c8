// Imports arbitrary bytes as a design file into a full program, twice in a
// row with the same import state, and checks that the count stays within
// the slots and that the layers done never exceed it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/design_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  vzr::LayerProgram program;
  program.NLAYER = 3;
  vzr::DesignImportState state;
  for (int pass = 0; pass < 2; ++pass) {
    const auto out = vzr::importDesignBytes(bytes, program, state);
    if (program.NLAYER < 0 || program.NLAYER > vzr::kMaxLayers) std::abort();
    if (out.layersDone < 0 || out.layersDone > program.NLAYER) std::abort();
    if (out.layersDone > 0 && !out.read) std::abort();
  }
  return 0;
}
