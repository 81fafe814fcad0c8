#include <benchmark/benchmark.h>

#include <cmath>

#include "bench_platform.h"
#include "gui/qt_canvas.h"
#include "plots/plots.h"
#include "run/run_tick.h"

namespace {

constexpr double kSecond = 1.0 / 86400.0;

// A run on a layer of threshold 10000 Å over the Qt canvases at the plots'
// size at 96 dpi, with a log of `samples` samples, the clock in the second of
// the last one.
struct Run {
  explicit Run(int samples)
      : thick(2370, QSize(320, 158), 1.0),
        rate(2385, QSize(320, 159), 1.0),
        p(thick, rate),
        ctx{p.state, p.controls, p.services(clock, thick, rate), {}} {
    vzr::ProgramState& s = p.state;
    vzr::INIT_LAYERS(s);
    s.program.NLAYER = s.program.LAYER_COUNT = 1;
    s.program.CUR_LAYER = 1;
    s.program.layer(1).THRESHOLD = 10000;
    s.SCALE_THICK = s.SCALE_RATE = 1;
    s.RATE_SCALE = 5.0F;
    for (int i = 1; i <= samples; ++i) {
      const auto ui = static_cast<std::size_t>(i);
      s.THICK_LOG[ui] = i;
      s.RATE_LOG[ui] = static_cast<float>(5.0 + 2.0 * std::sin(i * 0.05));
    }
    s.TAKT_GO = samples;
    s.SCALE_TIME = s.SCALE_TIME1 = static_cast<std::int16_t>(1 + samples / 300);
    s.T_START = clock.days - samples * kSecond;
    s.T_ELAPSED = samples * kSecond;
    s.T_LAST = clock.days;
    s.THICKNESS = samples + 0.4;
    s.RATE = 5.3;
    vzr::SHOWPLOTS(ctx);
  }
  // The next second, with the log back at `samples` so every tick logs the same sample.
  void nextSecond(int samples) {
    clock.days += kSecond;
    p.state.TAKT_GO = samples;
  }
  vzr::gui::QtCanvas thick;
  vzr::gui::QtCanvas rate;
  vzr::bench::Platform p;
  vzr::bench::SetClock clock;
  vzr::MainContext ctx;
};

// The first tick of a new second: one sample logged and drawn on both plots.
void BM_RunTickWithSampleQt(benchmark::State& st) {
  Run run(150);
  for (auto _ : st) {
    run.nextSecond(150);
    vzr::runTick(run.ctx);
    benchmark::DoNotOptimize(run.rate.image().constBits());
  }
  if (run.p.state.SCALE_TIME != 1) st.SkipWithError("the time axis widened");
}
BENCHMARK(BM_RunTickWithSampleQt);

// Sample 9900 widens the time axis to 34 x 5 minutes: both plots are redrawn
// with all 9900 samples, then the sample is drawn.
void BM_RunTickWideningRedraw9900Qt(benchmark::State& st) {
  Run run(9899);
  for (auto _ : st) {
    run.nextSecond(9899);
    run.p.state.SCALE_TIME1 = 33;
    vzr::runTick(run.ctx);
    benchmark::DoNotOptimize(run.thick.image().constBits());
  }
  if (run.p.state.SCALE_TIME != 34) st.SkipWithError("no widening");
}
BENCHMARK(BM_RunTickWideningRedraw9900Qt)->Unit(benchmark::kMicrosecond);

}  // namespace
