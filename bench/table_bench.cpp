#include <benchmark/benchmark.h>

#include <string>

#include "bench_platform.h"
#include "editor/table_view.h"

namespace {

// 200 layers with materials; the table shows page 12, all eight rows filled.
struct FullProgram {
  FullProgram() : p(thick, rate) {
    vzr::ProgramState& s = p.state;
    vzr::INIT_LAYERS(s);
    s.program.NLAYER = s.program.LAYER_COUNT = vzr::kMaxLayers;
    s.program.CUR_LAYER = 1;
    s.SCALE_THICK = s.SCALE_RATE = s.SCALE_TIME = 1;
    s.RATE_SCALE = 5.0F;
    for (int k = 1; k <= vzr::kMaxLayers; ++k) {
      vzr::LayerRecord& l = s.program.layer(k);
      l.THICK = static_cast<std::int16_t>(k * 7);
      l.THRESHOLD = static_cast<std::int16_t>(k % 8 == 0 ? 1000 : 1000 + k);
      l.DENSITY = 2.2F + static_cast<float>(k) / 1000.0F;
      l.MATERIAL = k % 2 ? "sio2" : "Оксид титана";
      l.ZFACTOR = 1.08F;
      l.KGF = 98.5F;
      l.STARTED = k % 3 == 0 ? vzr::kTrue : vzr::kFalse;
    }
    p.controls.VSK.value = 12;
    vzr::SHOWTAB(p.ctx);
  }
  vzr::test::NullCanvas thick;
  vzr::test::NullCanvas rate;
  vzr::bench::Platform p;
};

// A refresh of the page on display: every threshold cell keeps its text.
void BM_ShowTabFullPage(benchmark::State& st) {
  FullProgram prog;
  for (auto _ : st) {
    vzr::SHOWTAB(prog.p.ctx);
    benchmark::DoNotOptimize(prog.p.controls.tabp[8].text.data());
  }
}
BENCHMARK(BM_ShowTabFullPage);

// Paging between two full pages: seven threshold cells change their text each
// time and raise their change action (with an empty log to redraw).
void BM_ShowTabPaging(benchmark::State& st) {
  FullProgram prog;
  int page = 12;
  for (auto _ : st) {
    page = page == 12 ? 13 : 12;
    vzr::scrollChanged(prog.p.ctx, page);
    benchmark::DoNotOptimize(prog.p.controls.tabp[8].text.data());
  }
}
BENCHMARK(BM_ShowTabPaging);

}  // namespace
