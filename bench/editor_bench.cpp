// Structural edits of a long program: one insertion or removal at the top
// of a 195-layer program shifts every layer and refreshes the table (eight
// rows, each threshold cell raising its change action) and the plots.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_platform.h"
#include "editor/layer_editing.h"
#include "editor/table_view.h"

namespace {

struct Program195 {
  Program195() : p(thick, rate) {
    vzr::ProgramState& s = p.state;
    vzr::INIT_LAYERS(s);
    s.program.NLAYER = s.program.LAYER_COUNT = 195;
    s.program.CUR_LAYER = 1;
    s.SELROW = 1;
    s.SCALE_THICK = s.SCALE_RATE = s.SCALE_TIME = 1;
    s.RATE_SCALE = 5.0F;
    for (int k = 1; k <= vzr::kMaxLayers; ++k) {
      vzr::LayerRecord& l = s.program.layer(k);
      l.THICK = static_cast<std::int16_t>(k * 7);
      l.THRESHOLD = static_cast<std::int16_t>(1000 + k);
      l.DENSITY = 2.2F + static_cast<float>(k) / 1000.0F;
      l.MATERIAL = k % 2 ? "sio2" : "Оксид титана";
      l.ZFACTOR = 1.08F;
      l.KGF = 98.5F;
    }
    vzr::SHOWTAB(p.ctx);
  }
  vzr::test::NullCanvas thick;
  vzr::test::NullCanvas rate;
  vzr::bench::Platform p;
};

void BM_InsertLayerAtTheTopOf195(benchmark::State& st) {
  Program195 prog;
  for (auto _ : st) {
    vzr::insert_layer(prog.p.ctx);
    st.PauseTiming();
    vzr::removeLayer(prog.p.ctx);  // back to 195 layers, layer 1 current
    st.ResumeTiming();
  }
  if (prog.p.state.program.LAYER_COUNT != 195)
    st.SkipWithError("the program did not keep its size");
}
BENCHMARK(BM_InsertLayerAtTheTopOf195)->Unit(benchmark::kMicrosecond);

void BM_RemoveLayerAtTheTopOf195(benchmark::State& st) {
  Program195 prog;
  for (auto _ : st) {
    vzr::removeLayer(prog.p.ctx);
    st.PauseTiming();
    vzr::insert_layer(prog.p.ctx);
    st.ResumeTiming();
  }
  if (prog.p.state.program.LAYER_COUNT != 195)
    st.SkipWithError("the program did not keep its size");
}
BENCHMARK(BM_RemoveLayerAtTheTopOf195)->Unit(benchmark::kMicrosecond);

}  // namespace
