#include <benchmark/benchmark.h>

#include "bench_platform.h"
#include "library/library_load.h"
#include "library/material_library_window.h"

namespace {

using namespace vzr;

// The library window over the shipped library of 24 materials (34-field
// blocks), with no events waiting between fields and no view to draw.
struct Library {
  bench::LibraryFolder folder;
  bench::IdleDialogs dialogs;
  bench::IdlePump pump;
  bench::IdleMainCalls main;
  ProgramState state;
  MaterialLibraryWindow window{state, main, {dialogs, folder, pump}};
  Library() { window.show(); }
};

// The load: reading the file and filling the 24 rows of the control model.
void BM_LibraryLoadCore(benchmark::State& st) {
  Library lib;
  for (auto _ : st) {
    const bool ok = Form_Load(lib.window.context());
    benchmark::DoNotOptimize(ok);
  }
  if (lib.window.library().LIB_COUNT != 24) st.SkipWithError("the library did not load");
}
BENCHMARK(BM_LibraryLoadCore)->Unit(benchmark::kMicrosecond);

// One move: the read step, the checks, the atomic rewrite (fsync included)
// and the reload. Material 1 goes down and comes back up in turn.
void BM_LibraryMoveCore(benchmark::State& st) {
  Library lib;
  lib.window.valuePressed(1, MouseButton::Left);
  for (auto _ : st) {
    if (lib.window.library().LIB_SEL == 1)
      lib.window.movedownChosen();
    else
      lib.window.moveupChosen();
  }
  if (lib.window.library().LIB_COUNT != 24) st.SkipWithError("the library did not reload");
}
BENCHMARK(BM_LibraryMoveCore)->Unit(benchmark::kMicrosecond);

}  // namespace
