// One keystroke into a threshold cell through the real window: the line edit
// takes the key, the core stores the threshold, rewrites the cell and the
// current-layer boxes, resets the rate scale and redraws both plots with a
// full log (10000 samples) into their images; the view draws the changes and
// the pending repaints are processed.
#include <benchmark/benchmark.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <cmath>

#include "app/main_window.h"
#include "bench_platform.h"
#include "editor/layer_editing.h"
#include "gui/main_view.h"
#include "qt_app.h"

namespace {

using namespace vzr;
using gui::QtCanvas;

void sendKey(QWidget* w, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(w, &release);
}

void BM_ThresholdKeystrokeFullLog(benchmark::State& st) {
  bench::qtApp();
  gui::installFontSubstitutes();
  gui::MainView view(96.0);
  bench::IdleSerialLink link;
  bench::IdleTimerFactory timers;
  bench::IdleClock clock;
  bench::IdleDialogs dialogs;
  bench::IdleFiles files;
  bench::IdleFileDialogs fileDialogs;
  ProgramState state;
  MainWindow window{state,
                    {link, timers, clock, dialogs, files, view.plot(0)->canvas(),
                     view.plot(1)->canvas(), fileDialogs}};
  INIT_LAYERS(state);
  state.program.NLAYER = state.program.LAYER_COUNT = 195;
  state.program.CUR_LAYER = 3;
  state.SCALE_THICK = state.SCALE_RATE = 1;
  state.SCALE_TIME = 34;
  state.RATE_SCALE = 5.0F;
  state.program.layer(3).THRESHOLD = 120;
  state.TAKT_GO = kMaxSamples;
  for (int i = 1; i <= kMaxSamples; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    state.THICK_LOG[ui] = i / 8;
    state.RATE_LOG[ui] = static_cast<float>(5.0 + 2.0 * std::sin(i * 0.05));
  }
  view.attach(&window);
  view.show();
  window.showTab();
  view.render();
  auto* cell = qobject_cast<QLineEdit*>(view.widget("tabporthic", 3));
  cell->setFocus();
  cell->end(false);
  QCoreApplication::processEvents();

  // The threshold of the current layer goes 120 -> 1200 -> 120 ...: every
  // keystroke changes it, so every one rescales the thickness trace.
  bool digit = true;
  for (auto _ : st) {
    if (digit)
      sendKey(cell, Qt::Key_0, "0");
    else
      sendKey(cell, Qt::Key_Backspace, "");
    digit = !digit;
    QCoreApplication::processEvents();
  }
  if (cell->text() != "120" && cell->text() != "1200") st.SkipWithError("unexpected cell text");
}
BENCHMARK(BM_ThresholdKeystrokeFullLog)->Unit(benchmark::kMicrosecond);

// An insertion at the top of 195 layers while the log is full, into the
// plots' images: the refresh rewrites the eight threshold cells and each
// change action redraws the whole log, so this is the insertion's worst case.
void BM_InsertLayerFullLogQt(benchmark::State& st) {
  QtCanvas thick(2370, QSize(320, 158));
  QtCanvas rate(2385, QSize(320, 159));
  bench::Platform p(thick, rate);
  ProgramState& s = p.state;
  INIT_LAYERS(s);
  s.program.NLAYER = s.program.LAYER_COUNT = 195;
  s.program.CUR_LAYER = 1;
  s.SELROW = 1;
  s.SCALE_THICK = s.SCALE_RATE = 1;
  s.SCALE_TIME = 34;
  s.RATE_SCALE = 5.0F;
  for (int k = 1; k <= kMaxLayers; ++k)
    s.program.layer(k).THRESHOLD = static_cast<std::int16_t>(1000 + k);
  s.TAKT_GO = kMaxSamples;
  for (int i = 1; i <= kMaxSamples; ++i) s.THICK_LOG[static_cast<std::size_t>(i)] = i / 8;
  for (auto _ : st) {
    insert_layer(p.ctx);
    st.PauseTiming();
    removeLayer(p.ctx);
    st.ResumeTiming();
  }
}
BENCHMARK(BM_InsertLayerFullLogQt)->Unit(benchmark::kMicrosecond);

}  // namespace
