#include <benchmark/benchmark.h>

#include "app/main_window.h"
#include "bench_platform.h"

namespace {

using namespace vzr;

// One frame through decoding, the thickness and rate computation and the
// control model, during a run with the current layer on the page shown.
struct Running {
  bench::FrameLink link;
  bench::IdleTimerFactory timers;
  bench::IdleClock clock;
  bench::IdleDialogs dialogs;
  bench::IdleFiles files;
  bench::IdleCanvas pic1, pic2;
  bench::IdleFileDialogs fileDialogs;
  ProgramState state;
  MainWindow window{state, {link, timers, clock, dialogs, files, pic1, pic2, fileDialogs}};

  Running() {
    INIT_LAYERS(state);
    state.program.CUR_LAYER = 3;
    state.program.layer(3).DENSITY = 2.2F;
    state.program.layer(3).KGF = 100.0F;
    state.program.layer(3).THRESHOLD = 1200;
    state.KCAL = 1.75F;
    state.FREQ_REF = 6000200.0;
    state.RUNNING = 1;
  }
};

void BM_ReceiveFrameDuringRun(benchmark::State& st) {
  Running r;
  for (auto _ : st) {
    r.link.notify(kSerialDataReceived);
    benchmark::DoNotOptimize(r.state.THICKNESS);
  }
}
BENCHMARK(BM_ReceiveFrameDuringRun);

}  // namespace
