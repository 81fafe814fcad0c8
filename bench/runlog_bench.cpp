// The run log files: the hand-over of one second on the user-interface
// thread, and a whole hour of run written to a file (every line synced to
// the disk), with its size.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <chrono>
#include <filesystem>

#include "bench_platform.h"
#include "io/file_handle.h"
#include "runlog/log_file.h"
#include "runlog/run_log_format.h"
#include "runlog/run_log_writer.h"

namespace {

constexpr double kSecond = 1.0 / 86400.0;

vzr::RunSampleReport sampleAt(std::int64_t t) {
  return {46023.5 + double(t) * kSecond, t,   12,   "TiO2", 5999000.0 - 0.7 * double(t),
          2.5 * double(t) + 0.25,        2.5, true, 37};
}

void BM_RunLogLine(benchmark::State& st) {
  std::int64_t t = 0;
  for (auto _ : st) benchmark::DoNotOptimize(vzr::runLogLine(sampleAt(t++), 3600));
}
BENCHMARK(BM_RunLogLine);

void BM_RunLogHour(benchmark::State& st) {
  for (auto _ : st) {
    QTemporaryDir dir;
    vzr::bench::SetClock clock;
    vzr::bench::IdleDialogs dialogs;
    const std::string folder = dir.filePath("logs").toStdString();
    vzr::RunLogWriter writer(folder, clock, dialogs);
    writer.runStarted({clock.days, 0, 12, "TiO2", true});
    std::chrono::nanoseconds handOver{0};
    std::chrono::nanoseconds longest{0};
    for (std::int64_t t = 0; t < 3600; ++t) {
      const auto s = sampleAt(t);
      const auto t0 = std::chrono::steady_clock::now();
      writer.secondTaken(s);
      const auto took = std::chrono::steady_clock::now() - t0;
      handOver += took;
      longest = std::max(longest, took);
    }
    writer.runStopped({});
    const auto w0 = std::chrono::steady_clock::now();
    writer.flush();
    const auto stats = writer.stats();
    std::uintmax_t bytes = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) bytes += e.file_size();
    st.counters["bytes_per_hour"] = double(bytes);
    st.counters["lines"] = double(stats.linesWritten);
    st.counters["lost"] = double(stats.linesLost);
    st.counters["hand_over_mean_us"] =
        std::chrono::duration<double, std::micro>(handOver).count() / 3600.0;
    st.counters["hand_over_max_us"] = std::chrono::duration<double, std::micro>(longest).count();
    // Each line waits for the disk before the next: what an hour costs the disk.
    st.counters["writing_hour_s"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
  }
}
BENCHMARK(BM_RunLogHour)->Iterations(1)->Unit(benchmark::kSecond);

// What the writer pays each second to learn that its file is still where the
// run's name says (not removed or moved away with its folder), beside what
// the second's line itself costs: written and synced.
void BM_RunLogFileInPlace(benchmark::State& st) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("run.csv").toStdString();
  auto file = vzr::LogFile::createNew(path);
  if (!file) return st.SkipWithError(file.failure().message.c_str());
  bool named = true;
  for (auto _ : st) named = named && vzr::stillNamedBy(file->handle(), path);
  if (!named) st.SkipWithError("the file was not named by its path");
}
BENCHMARK(BM_RunLogFileInPlace);

void BM_RunLogLineSynced(benchmark::State& st) {
  QTemporaryDir dir;
  auto made = vzr::LogFile::createNew(dir.filePath("run.csv").toStdString());
  if (!made) return st.SkipWithError(made.failure().message.c_str());
  vzr::LogFile file = std::move(made).value();
  const std::string line = vzr::runLogLine(sampleAt(1), 3600);
  for (auto _ : st) {
    if (!file.append(line)) return st.SkipWithError("the line was not written");
  }
}
BENCHMARK(BM_RunLogLineSynced)->Unit(benchmark::kMicrosecond);

}  // namespace
