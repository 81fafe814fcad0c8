#include "state/program_state.h"

namespace vzr {

void INIT_LAYERS(ProgramState& s) {
  for (int k = 1; k <= kMaxLayers; ++k) {
    LayerRecord& l = s.program.layer(k);
    l.THRESHOLD = 0;
    l.DENSITY = 1.0F;
    l.ZFACTOR = 1.0F;
    l.THICK = 0;
  }
}

}  // namespace vzr
