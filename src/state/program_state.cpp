#include "state/program_state.h"

namespace vzr {

void INIT_LAYERS(ProgramState& s) {
  // Starts at 1 because no layer occupies slot 0.
  for (int k = 1; k <= kMaxLayers; ++k) {
    LayerRecord& l = s.program.layer(k);
    l.THRESHOLD = 0;
    l.DENSITY = 1.0F;
    l.ZFACTOR = 1.0F;
    l.THICK = 0;
  }
}

void clearStartedMarks(LayerProgram& program) {
  for (LayerRecord& l : program.layers) {
    l.STARTED = kFalse;
    l.reachedA = 0.0;
  }
}

void emptyProgram(ProgramState& s) {
  s.program.NLAYER = 0;
  s.program.LAYER_COUNT = 0;
  s.STATUS_BYTE = 0;
  s.SELROW = 1;
  s.program.CUR_LAYER = 1;
}

void initialScales(ProgramState& s) {
  s.SCALE_RATE = 1;
  s.SCALE_THICK = 1;
  s.SCALE_TIME = 1;
  s.RATE_SCALE = 5.0F;
}

}  // namespace vzr
