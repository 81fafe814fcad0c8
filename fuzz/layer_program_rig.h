#pragma once

// What both layer-program targets load a file over.

#include <cstdint>
#include <string>

#include "state/program_state.h"

namespace vzr::fuzz {

/// The program held before a load: 12 layers, every slot unlike the others
/// (some started, with a thickness reached), the measurement on and layer 5
/// current.
inline void holdProgram(ProgramState& s) {
  for (int k = 1; k <= kMaxLayers; ++k) {
    LayerRecord& l = s.program.layer(k);
    l.MATERIAL = "m" + std::to_string(k);
    l.THICK = static_cast<std::int16_t>(k);
    l.THRESHOLD = static_cast<std::int16_t>(100 * k);
    l.STARTED = k % 2 == 1 ? kTrue : kFalse;
    l.reachedA = k % 2 == 1 ? 10.0 * k : 0.0;
  }
  s.program.NLAYER = s.program.LAYER_COUNT = 12;
  s.program.CUR_LAYER = 5;
  s.MEASHUREMENT = kTrue;
}

}  // namespace vzr::fuzz
