#include <benchmark/benchmark.h>

#include "app/main_window.h"
#include "bench_platform.h"
#include "link/polling.h"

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
  test::NullCanvas pic1, pic2;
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
    r.link.notify(SerialEvent::DataReceived);
    benchmark::DoNotOptimize(r.state.THICKNESS);
  }
}
BENCHMARK(BM_ReceiveFrameDuringRun);

// The same frame with no run going: the receive path works out what the
// current layer would need of the crystal (the frequency at its threshold),
// and the crystal life's tooltip weighs it against the life left.
void BM_ReceiveFrameBetweenRuns(benchmark::State& st) {
  Running r;
  r.state.RUNNING = 0;
  for (auto _ : st) {
    r.link.notify(SerialEvent::DataReceived);
    benchmark::DoNotOptimize(r.window.controls().labfreq.tooltip);
  }
}
BENCHMARK(BM_ReceiveFrameBetweenRuns);

// A device that sends without being asked: one second of the line at 1920
// bytes/s, in 8-byte pieces of arbitrary bytes, through the receive path and
// the polls of that second. The time per iteration is the core's share of a
// core: 5 ms per iteration would be 0.5 %.
void BM_UnsolicitedSecondOfLine(benchmark::State& st) {
  bench::StreamLink link;
  bench::IdleTimerFactory timers;
  bench::IdleClock clock;
  bench::IdleDialogs dialogs;
  bench::IdleFiles files;
  test::NullCanvas pic1, pic2;
  bench::IdleFileDialogs fileDialogs;
  ProgramState state;
  MainWindow window{state, {link, timers, clock, dialogs, files, pic1, pic2, fileDialogs}};
  std::vector<std::uint8_t> line(1920);
  std::uint32_t x = 12345;
  for (auto& b : line) {
    x = x * 1103515245U + 12345U;  // arbitrary, repeatable bytes
    b = static_cast<std::uint8_t>(x >> 16);
  }
  constexpr std::size_t kPiece = 8;
  for (auto _ : st) {
    for (std::size_t i = 0; i < line.size(); i += kPiece) {
      if (i % 192 == 0) poll(window.context());  // ten polls a second
      link.receive(std::span(line).subspan(i, kPiece));
    }
    benchmark::DoNotOptimize(state.FREQ);
  }
}
BENCHMARK(BM_UnsolicitedSecondOfLine)->Unit(benchmark::kMicrosecond);

}  // namespace
