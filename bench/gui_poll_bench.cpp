// The poll loop over a real pseudo-terminal against the simulated monitor:
// cadence as the device sees it, request-to-display latency, and the CPU
// time of the program's thread. One iteration runs VZR_POLL_SECONDS (60 by
// default) of real time, so run it on its own:
//   vzr_bench --benchmark_filter=PollLoop
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <vector>

#include "gui/application.h"
#include "qt_app.h"
#include "sim/pty_monitor.h"

namespace {

using Clock = std::chrono::steady_clock;

double threadCpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_THREAD, &ru);
  return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

void runEventsFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(p * double(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

void BM_PollLoop(benchmark::State& st) {
  vzr::bench::qtApp();
  const int seconds = qEnvironmentVariableIsSet("VZR_POLL_SECONDS")
                          ? qEnvironmentVariableIntValue("VZR_POLL_SECONDS")
                          : 60;
  for (auto _ : st) {
    QTemporaryDir dir;
    vzr::sim::MonitorOptions o;
    o.link = dir.filePath("monitor").toStdString();
    auto mon = std::move(vzr::sim::PtyMonitor::create(o)).value();
    mon->start();
    vzr::CommandLine cl;
    cl.ports[1] = mon->devicePath();
    cl.dataDir = dir.path().toStdString();
    vzr::gui::Application program(cl, cl.dataDir);
    std::vector<Clock::time_point> shown;
    if (!program.start().ok()) return st.SkipWithError("the program did not start");
    program.link().setFrameObserver([&] { shown.push_back(Clock::now()); });
    runEventsFor(500);  // settle: the first frame, the first renders
    const auto requestsBefore = mon->requestTimes().size();
    shown.clear();
    const double cpu0 = threadCpuSeconds();
    const auto t0 = Clock::now();
    runEventsFor(seconds * 1000);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = threadCpuSeconds() - cpu0;

    std::vector<Clock::time_point> req = mon->requestTimes();
    req.erase(req.begin(), req.begin() + std::min(requestsBefore, req.size()));
    std::vector<double> intervals;
    std::vector<double> deviation;
    for (std::size_t i = 1; i < req.size(); ++i) {
      const double ms = std::chrono::duration<double, std::milli>(req[i] - req[i - 1]).count();
      intervals.push_back(ms);
      deviation.push_back(std::abs(ms - 100.0));
    }
    // Each frame shown belongs to the newest request the monitor took before it.
    std::vector<double> latency;
    for (const auto& s : shown) {
      auto it = std::upper_bound(req.begin(), req.end(), s);
      if (it == req.begin()) continue;
      latency.push_back(std::chrono::duration<double, std::milli>(s - *(it - 1)).count());
    }
    double mean = 0;
    for (double v : intervals) mean += v;
    mean = intervals.empty() ? 0 : mean / double(intervals.size());
    st.counters["requests"] = double(req.size());
    st.counters["interval_mean_ms"] = mean;
    st.counters["cadence_error_pct"] = std::abs(mean - 100.0);
    st.counters["jitter_p99_ms"] = percentile(deviation, 0.99);
    st.counters["latency_p50_ms"] = percentile(latency, 0.50);
    st.counters["latency_p99_ms"] = percentile(latency, 0.99);
    st.counters["wire_ms"] = 4 * 10 / 19200.0 * 1000.0;
    st.counters["ui_thread_cpu_pct"] = 100.0 * cpu / wall;
  }
}
BENCHMARK(BM_PollLoop)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
