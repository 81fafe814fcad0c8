#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench_platform.h"
#include "gui/library_view.h"
#include "gui/main_view.h"
#include "gui/qt_services.h"
#include "library/library_load.h"
#include "qt_app.h"

namespace {

using namespace vzr;

using bench::qtApp;

// The library window on screen over the shipped library of 24 materials, as
// the program runs it: the waiting events are handled during the load (the
// pump of the program) and the view is drawn after it.
struct ShownLibrary {
  ShownLibrary() {
    view.attach(&window, [this] { view.render(); });
    window.show();
    view.render();
    window.valuePressed(1, MouseButton::Left);
  }
  bench::LibraryFolder folder;
  bench::IdleDialogs dialogs;
  bench::IdleMainCalls main;
  gui::LibraryView view{96.0, nullptr};
  gui::QtEventPump pump;
  ProgramState state;
  MaterialLibraryWindow window{state, main, {dialogs, folder, pump}};
};

// The load of the whole library and the refresh of the window after it.
void BM_LibraryLoadShown(benchmark::State& st) {
  qtApp();
  gui::installFontSubstitutes();
  ShownLibrary lib;
  for (auto _ : st) {
    Form_Load(lib.window.context());
    lib.view.render();
  }
  if (lib.window.library().LIB_COUNT != 24) st.SkipWithError("the library did not load");
}
BENCHMARK(BM_LibraryLoadShown)->Unit(benchmark::kMicrosecond);

// One move (read step, rewrite, reload) and the refresh of the window after it.
void BM_LibraryMoveShown(benchmark::State& st) {
  qtApp();
  gui::installFontSubstitutes();
  ShownLibrary lib;
  for (auto _ : st) {
    if (lib.window.library().LIB_SEL == 1)
      lib.window.movedownChosen();
    else
      lib.window.moveupChosen();
    lib.view.render();
  }
  if (lib.window.library().LIB_COUNT != 24) st.SkipWithError("the library did not reload");
}
BENCHMARK(BM_LibraryMoveShown)->Unit(benchmark::kMicrosecond);

}  // namespace
