// The records of a stop on the user-interface thread: the run summary's line
// (with the program's hash checked) and the plots' picture taken from the Qt
// canvases. The files are written on the run log's thread, outside the
// measured time for a stop by the button; a stop by the exit waits for them.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cmath>

#include "bench_platform.h"
#include "files/layer_program_file.h"
#include "gui/plot_snapshots.h"
#include "gui/qt_canvas.h"
#include "plots/plots.h"
#include "qt_app.h"
#include "records/run_summary.h"
#include "runlog/run_log_writer.h"

namespace {

// The plots drawn with a 600-second log at the plots' size at 96 dpi, and a
// program of 50 layers loaded from a file.
struct Stops {
  Stops()
      : thick(2370, QSize(320, 158), 1.0),
        rate(2385, QSize(320, 159), 1.0),
        p(thick, rate),
        snapshots(thick, rate),
        writer(dir.filePath("logs").toStdString(), clock, p.dialogs),
        summary(dir.filePath("logs").toStdString(), writer, p.state, clock, p.dialogs,
                vzr::CrystalLifeSettings{}, &snapshots) {
    vzr::ProgramState& s = p.state;
    vzr::INIT_LAYERS(s);
    s.program.NLAYER = s.program.LAYER_COUNT = 50;
    s.program.CUR_LAYER = 1;
    for (int k = 1; k <= 50; ++k) s.program.layer(k).THRESHOLD = 1000 + k;
    s.program.layer(1).MATERIAL = "TiO2";
    vzr::noteProgramSource(s, "/data/coat.vzr", vzr::layerProgramBytes(s.program));
    s.SCALE_THICK = s.SCALE_RATE = 1;
    s.RATE_SCALE = 5.0F;
    constexpr int kSamples = 600;
    for (int i = 1; i <= kSamples; ++i) {
      const auto ui = static_cast<std::size_t>(i);
      s.THICK_LOG[ui] = i;
      s.RATE_LOG[ui] = static_cast<float>(5.0 + 2.0 * std::sin(i * 0.05));
    }
    s.TAKT_GO = kSamples;
    s.SCALE_TIME = s.SCALE_TIME1 = static_cast<std::int16_t>(1 + kSamples / 300);
    vzr::SHOWPLOTS(p.ctx);
  }
  // A run in a second of its own: a file of its own.
  void start() {
    clock.days += 1.0 / 86400.0;
    const vzr::RunStartReport r{clock.now(), 0,    1,    "TiO2", true,      4.26F,
                                0.4F,        95.F, 1500, 0.0,    5900000.0, 0};
    writer.runStarted(r);
    summary.runStarted(r);
    for (std::int64_t t = 0; t < 3; ++t) {
      const vzr::RunSampleReport sec{clock.now(),     t,   1,    "TiO2", 5900000.0 - double(t),
                                     2.0 * double(t), 2.0, true, 40};
      writer.secondTaken(sec);
      summary.secondTaken(sec);
    }
  }
  QTemporaryDir dir;
  vzr::gui::QtCanvas thick;
  vzr::gui::QtCanvas rate;
  vzr::bench::Platform p;
  vzr::bench::SetClock clock;
  vzr::gui::QtPlotSnapshots snapshots;
  vzr::RunLogWriter writer;
  vzr::RunSummary summary;
};

// A stop: arg 0 by the button (the UI thread only hands the records over),
// 1 by the exit (it waits until they are on the disk).
void BM_RunStopRecords(benchmark::State& st) {
  vzr::bench::qtApp();
  Stops stops;
  const auto reason = st.range(0) == 0 ? vzr::StopReason::Button : vzr::StopReason::Exit;
  std::int64_t runs = 0;
  for (auto _ : st) {
    st.PauseTiming();
    stops.start();
    stops.writer.flush();
    st.ResumeTiming();
    const vzr::RunStopReport stop{reason, stops.clock.now(), 3, 6.0, 5899997.0, 0};
    stops.writer.runStopped(stop);
    stops.summary.runStopped(stop);
    st.PauseTiming();
    stops.writer.flush();
    ++runs;
    st.ResumeTiming();
  }
  const auto s = stops.summary.stats();
  if (s.linesWritten > 0)
    st.counters["summary_bytes_per_run"] = double(s.bytesWritten) / double(s.linesWritten);
  if (runs > 0) st.counters["png_bytes_per_run"] = double(s.snapshotBytes) / double(runs);
}
BENCHMARK(BM_RunStopRecords)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The plots' picture alone, off the UI thread: stacking, encoding, writing.
void BM_PlotPictureWrite(benchmark::State& st) {
  vzr::bench::qtApp();
  Stops stops;
  const std::string path = stops.dir.filePath("picture.png").toStdString();
  for (auto _ : st) {
    const auto job = stops.snapshots.take();
    benchmark::DoNotOptimize(job(path));
  }
}
BENCHMARK(BM_PlotPictureWrite)->Unit(benchmark::kMillisecond);

}  // namespace
