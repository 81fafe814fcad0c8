#include <benchmark/benchmark.h>

#include "bench_platform.h"
#include "run/run_tick.h"

namespace {

// A run 100 s in, in the second of its last sample: the tick only shows the
// elapsed time, as on 19 ticks out of 20.
void BM_RunTickWithoutSample(benchmark::State& st) {
  vzr::test::NullCanvas thick;
  vzr::test::NullCanvas rate;
  vzr::bench::Platform p(thick, rate);
  vzr::bench::SetClock clock;
  vzr::MainContext ctx{p.state, p.controls, p.services(clock, thick, rate), {}};
  vzr::ProgramState& s = p.state;
  s.T_START = clock.days - 100.0 / 86400.0;
  s.T_ELAPSED = 100.0 / 86400.0;
  s.T_LAST = clock.days;
  s.TAKT_GO = 101;
  for (auto _ : st) {
    vzr::runTick(ctx);
    benchmark::DoNotOptimize(p.controls.labtimego.text.data());
  }
  if (s.TAKT_GO != 101) st.SkipWithError("a sample was taken");
}
BENCHMARK(BM_RunTickWithoutSample);

}  // namespace
