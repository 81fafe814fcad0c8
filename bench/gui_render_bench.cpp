#include <benchmark/benchmark.h>

#include "app/main_window.h"
#include "bench_platform.h"
#include "gui/main_view.h"
#include "qt_app.h"

namespace {

using namespace vzr;

// What one frame changes on screen during a run (frequency, rate, live
// thickness, the thickness cell), drawn by the view. The core's handling of
// the frame is outside the timed part.
void BM_RenderOneFrame(benchmark::State& st) {
  bench::qtApp();
  gui::installFontSubstitutes();
  gui::MainView view(96.0);
  bench::FrameLink link;
  bench::IdleTimerFactory timers;
  bench::IdleClock clock;
  bench::IdleDialogs dialogs;
  bench::IdleFiles files;
  bench::IdleFileDialogs fileDialogs;
  ProgramState state;
  MainWindow window{state,
                    {link, timers, clock, dialogs, files, view.plot(0)->canvas(),
                     view.plot(1)->canvas(), fileDialogs}};
  state.program.NLAYER = state.program.LAYER_COUNT = 1;
  state.program.layer(1).THRESHOLD = 1000;
  state.FREQ_REF = 6000500.0;
  state.RUNNING = 1;
  view.attach(&window);
  view.show();
  for (auto _ : st) {
    st.PauseTiming();
    link.notify(SerialEvent::DataReceived);
    st.ResumeTiming();
    view.render();
  }
}
BENCHMARK(BM_RenderOneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
