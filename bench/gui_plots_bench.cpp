#include <benchmark/benchmark.h>

#include <cmath>

#include <QImage>

#include "bench_platform.h"
#include "plots/plots.h"
#include "qt_app.h"

#include "gui/qt_canvas.h"

namespace {

// A full log at the widest axis it reaches: 10000 samples at time scale 34,
// a thickness that climbs to the threshold and a rate that wobbles around it.
struct FullLog {
  explicit FullLog(double dpr)
      : thick(2370, QSize(320, 158), dpr), rate(2385, QSize(320, 159), dpr), p(thick, rate) {
    vzr::ProgramState& s = p.state;
    vzr::INIT_LAYERS(s);
    s.program.NLAYER = s.program.LAYER_COUNT = 1;
    s.program.CUR_LAYER = 1;
    s.program.layer(1).THRESHOLD = 10000;
    s.SCALE_THICK = s.SCALE_RATE = 1;
    s.SCALE_TIME = 34;
    s.RATE_SCALE = 5.0F;
    s.TAKT_GO = vzr::kMaxSamples;
    for (int i = 1; i <= vzr::kMaxSamples; ++i) {
      const auto ui = static_cast<std::size_t>(i);
      s.THICK_LOG[ui] = i;
      s.RATE_LOG[ui] = static_cast<float>(5.0 + 2.0 * std::sin(i * 0.05));
    }
  }
  vzr::gui::QtCanvas thick;
  vzr::gui::QtCanvas rate;
  vzr::bench::Platform p;
};

// A full redraw of both plots: the first sample changes every time, so
// neither canvas holds the drawing asked for.
void BM_ShowPlotsFullLogQt(benchmark::State& st) {
  FullLog log(static_cast<double>(st.range(0)));
  vzr::ProgramState& s = log.p.state;
  for (auto _ : st) {
    s.THICK_LOG[1] = s.THICK_LOG[1] == 1 ? 2 : 1;
    s.RATE_LOG[1] = s.RATE_LOG[1] == 5.0F ? 5.5F : 5.0F;
    vzr::SHOWPLOTS(log.p.ctx);
    benchmark::DoNotOptimize(log.thick.image().constBits());
  }
}
BENCHMARK(BM_ShowPlotsFullLogQt)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A redraw asked for with nothing changed: both canvases hold that drawing.
void BM_ShowPlotsUnchangedQt(benchmark::State& st) {
  FullLog log(1.0);
  vzr::SHOWPLOTS(log.p.ctx);
  for (auto _ : st) {
    vzr::SHOWPLOTS(log.p.ctx);
    benchmark::DoNotOptimize(log.thick.image().constBits());
  }
}
BENCHMARK(BM_ShowPlotsUnchangedQt)->Unit(benchmark::kMicrosecond);

void BM_DrawNewSampleQt(benchmark::State& st) {
  FullLog log(static_cast<double>(st.range(0)));
  vzr::SHOWPLOTS(log.p.ctx);
  const int i = vzr::kMaxSamples;
  const double live = log.p.state.RATE_LOG[static_cast<std::size_t>(i)];
  for (auto _ : st) {
    log.thick.setPenWidth(2);
    log.rate.setPenWidth(2);
    vzr::drawSample(log.p.ctx, i, live);
    benchmark::DoNotOptimize(log.rate.image().constBits());
  }
}
BENCHMARK(BM_DrawNewSampleQt)->Arg(1)->Arg(2);

// One repaint of the thickness plot with a full log, as the window's
// backing store receives it (32-bit pixels).
void BM_PlotRepaintQt(benchmark::State& st) {
  vzr::bench::qtApp();
  const double dpr = static_cast<double>(st.range(0));
  FullLog log(dpr);
  vzr::SHOWPLOTS(log.p.ctx);
  vzr::gui::PlotWidget w(log.thick);
  w.resize(log.thick.pixelSize());
  QImage store(w.size() * dpr, QImage::Format_RGB32);
  store.setDevicePixelRatio(dpr);
  for (auto _ : st) {
    w.render(&store);
    benchmark::DoNotOptimize(store.constBits());
  }
}
BENCHMARK(BM_PlotRepaintQt)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
