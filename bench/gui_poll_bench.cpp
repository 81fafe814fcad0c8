// The poll loop over a real pseudo-terminal against the simulated monitor:
// cadence as the device sees it, request-to-display latency, and the CPU
// time of the program's thread. One iteration runs VZR_POLL_SECONDS (60 by
// default) of real time, so run it on its own:
//   vzr_bench --benchmark_filter=PollLoop
// The latency is also taken to the paint of the frequency display that the
// frame changed (latency_to_paint_*; on the offscreen platform the paint
// is the last step the program takes: a real screen adds its compositor
// and its refresh).
// BM_PollLoopExtras measures the same during a run with the additions:
//   0 none, 1 run log files, 2 live values to a broker that is up, 3 to a
//   broker that is not there, 4 to a broker that is frozen (SIGSTOP) after
//   the connection, 5 to a broker flooded by other clients, 6 the threshold
//   alert (--alert-at 50, the threshold set so that the run reaches 50 %
//   half-way through the measured time and 100 % at its end), 7 the Modbus
//   server read by 8 clients (libmodbus) at 10 Hz each, 8 the same with one
//   of the 8 reading every millisecond, for the delay from a frame to its
//   registers as a client reads them.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "gui/application.h"
#include "qt_app.h"
#include "sim/pty_monitor.h"

#include <modbus.h>

#include <map>
#include <mutex>

#include "plant/modbus_server.h"

#ifdef VZR_BENCH_MQTT
#include <mosquitto.h>

#include "support/mqtt_broker.h"
#endif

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

int pollSeconds() {
  return qEnvironmentVariableIsSet("VZR_POLL_SECONDS")
             ? qEnvironmentVariableIntValue("VZR_POLL_SECONDS")
             : 60;
}

// Notes the time of every paint of a widget.
class PaintTimes : public QObject {
 public:
  explicit PaintTimes(QWidget* w) { w->installEventFilter(this); }
  std::vector<Clock::time_point> times;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Paint) times.push_back(Clock::now());
    return QObject::eventFilter(watched, e);
  }
};

std::chrono::nanoseconds servingCpuNow(vzr::gui::Application& program) {
  const vzr::ModbusServer* server = program.core().modbusServer();
  return server != nullptr ? server->stats().servingCpu : std::chrono::nanoseconds{0};
}

// The program against the simulated monitor for `seconds`, with the
// counters of the cadence, the latency and the program thread's CPU.
// `during` runs once the program is started, before the measured time.
void measure(benchmark::State& st, vzr::CommandLine cl, bool run,
             const std::function<void(vzr::gui::Application&)>& during = {},
             const std::function<void(vzr::gui::Application&)>& after = {}) {
  const int seconds = pollSeconds();
  QTemporaryDir dir;
  vzr::sim::MonitorOptions o;
  o.link = dir.filePath("monitor").toStdString();
  auto mon = std::move(vzr::sim::PtyMonitor::create(o)).value();
  mon->start();
  cl.ports[1] = mon->devicePath();
  cl.dataDir = dir.path().toStdString();
  if (cl.extras.runLogDir) cl.extras.runLogDir = dir.filePath("logs").toStdString();
  vzr::gui::Application program(cl, cl.dataDir);
  std::vector<Clock::time_point> shown;
  if (!program.start().ok()) return st.SkipWithError("the program did not start");
  program.link().setFrameObserver([&] { shown.push_back(Clock::now()); });
  PaintTimes painted(program.view().widget("labfreq"));
  if (run) {
    vzr::ProgramState& s = program.state();
    s.program.LAYER_COUNT = s.program.NLAYER = 1;
    s.program.CUR_LAYER = 1;
    s.program.layer(1).THRESHOLD = 30000;
    s.program.layer(1).MATERIAL = "TiO2";
    s.program.layer(1).DENSITY = 1.0F;
    s.program.layer(1).KGF = 100.0F;
    program.core().showTab();
  }
  runEventsFor(500);  // settle: the first frame, the first renders
  if (run) program.core().runButtonClicked();
  if (during) during(program);
  const auto requestsBefore = mon->requestTimes().size();
  shown.clear();
  painted.times.clear();
  // The Modbus server's own thread, over the same time.
  const auto servingCpu0 = servingCpuNow(program);
  const double cpu0 = threadCpuSeconds();
  const auto t0 = Clock::now();
  runEventsFor(seconds * 1000);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const double cpu = threadCpuSeconds() - cpu0;
  const auto servingCpu = servingCpuNow(program) - servingCpu0;
  if (after) after(program);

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
  // A frame's paint is the first paint of the display after it was handed
  // over and before the next frame; a frame that left the display as it
  // was (the same frequency text) has none.
  std::vector<double> toPaint;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    auto it = std::upper_bound(req.begin(), req.end(), shown[i]);
    auto paint = std::lower_bound(painted.times.begin(), painted.times.end(), shown[i]);
    if (it == req.begin() || paint == painted.times.end()) continue;
    if (i + 1 < shown.size() && *paint >= shown[i + 1]) continue;
    toPaint.push_back(std::chrono::duration<double, std::milli>(*paint - *(it - 1)).count());
  }
  double mean = 0;
  for (double v : intervals) mean += v;
  mean = intervals.empty() ? 0 : mean / double(intervals.size());
  st.counters["requests"] = double(req.size());
  st.counters["interval_mean_ms"] = mean;
  st.counters["interval_max_ms"] =
      intervals.empty() ? 0.0 : *std::max_element(intervals.begin(), intervals.end());
  st.counters["cadence_error_pct"] = std::abs(mean - 100.0);
  st.counters["jitter_p99_ms"] = percentile(deviation, 0.99);
  st.counters["latency_p50_ms"] = percentile(latency, 0.50);
  st.counters["latency_p99_ms"] = percentile(latency, 0.99);
  st.counters["latency_to_paint_p50_ms"] = percentile(toPaint, 0.50);
  st.counters["latency_to_paint_p99_ms"] = percentile(toPaint, 0.99);
  st.counters["frames_painted"] = double(toPaint.size());
  st.counters["wire_ms"] = 4 * 10 / 19200.0 * 1000.0;
  st.counters["ui_thread_cpu_pct"] = 100.0 * cpu / wall;

  // How far the alert came before the stop: 1 amber, 2 red.
  if (const vzr::ThresholdAlert* alert = program.core().thresholdAlert())
    st.counters["alert_level"] = alert->raised();
  if (run) program.core().runButtonClicked();
  if (vzr::RunLogWriter* log = program.core().runLog()) {
    log->flush();
    const auto ls = log->stats();
    st.counters["runlog_lines"] = double(ls.linesWritten);
    st.counters["runlog_lost"] = double(ls.linesLost);
    st.counters["runlog_bytes_per_hour"] = double(ls.bytesWritten) * 3600.0 / wall;
    st.counters["runlog_longest_delay_ms"] =
        std::chrono::duration<double, std::milli>(ls.longestDelay).count();
  }
  if (vzr::ModbusServer* server = program.core().modbusServer()) {
    const auto ms = server->stats();
    st.counters["modbus_thread_cpu_pct"] =
        100.0 * std::chrono::duration<double>(servingCpu).count() / wall;
    st.counters["modbus_requests"] = double(ms.requests);
    st.counters["modbus_refused"] = double(ms.refused);
    st.counters["modbus_handover_max_us"] =
        std::chrono::duration<double, std::micro>(ms.longestHandOver).count();
  }
  if (vzr::MqttPublisher* live = program.core().liveValues()) {
    const auto ms = live->stats();
    st.counters["mqtt_frames"] = double(ms.frames);
    st.counters["mqtt_published"] = double(ms.published);
    st.counters["mqtt_dropped"] = double(ms.dropped);
    st.counters["mqtt_connects"] = double(ms.connects);
    st.counters["mqtt_handover_max_us"] =
        std::chrono::duration<double, std::micro>(ms.longestHandOver).count();
  }
}

void BM_PollLoop(benchmark::State& st) {
  vzr::bench::qtApp();
  for (auto _ : st) measure(st, vzr::CommandLine{}, false);
}
BENCHMARK(BM_PollLoop)->Iterations(1)->Unit(benchmark::kSecond);

#ifdef VZR_BENCH_MQTT

// Other clients that keep the broker as busy as it can be: publishers that
// send whenever their connection takes more, and a subscriber that takes it all.
class Flood {
 public:
  explicit Flood(int port) {
    mosquitto_lib_init();
    sink_ = mosquitto_new(nullptr, true, &received_);
    mosquitto_message_callback_set(sink_, [](mosquitto*, void* obj, const mosquitto_message*) {
      static_cast<std::atomic<std::uint64_t>*>(obj)->fetch_add(1);
    });
    mosquitto_connect(sink_, "127.0.0.1", port, 60);
    mosquitto_subscribe(sink_, nullptr, "flood/#", 0);
    mosquitto_loop_start(sink_);
    for (int i = 0; i < 3; ++i) {
      threads_.emplace_back([this, port, i] {
        mosquitto* m = mosquitto_new(nullptr, true, nullptr);
        mosquitto_connect(m, "127.0.0.1", port, 60);
        const std::string topic = "flood/" + std::to_string(i);
        const std::string payload(200, 'x');
        while (!stop_.load()) {
          if (!mosquitto_want_write(m)) {
            for (int k = 0; k < 50; ++k)
              mosquitto_publish(m, nullptr, topic.c_str(), int(payload.size()), payload.data(), 0,
                                false);
            sent_.fetch_add(50);
          }
          mosquitto_loop(m, 1, 1);
        }
        mosquitto_disconnect(m);
        mosquitto_destroy(m);
      });
    }
  }
  ~Flood() {
    stop_.store(true);
    for (auto& t : threads_) t.join();
    mosquitto_disconnect(sink_);
    mosquitto_loop_stop(sink_, false);
    mosquitto_destroy(sink_);
  }
  std::uint64_t sent() const { return sent_.load(); }
  std::uint64_t received() const { return received_.load(); }

 private:
  mosquitto* sink_ = nullptr;
  std::atomic<std::uint64_t> received_{0};
  std::atomic<std::uint64_t> sent_{0};
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

#endif

// Modbus clients of libmodbus, each on its own connection and thread,
// reading every register at `hz`, the first `fastOnes` at 1000 Hz. Each frame's
// counter is dated when the window has it and when a client first reads it.
class ModbusPollers : public vzr::FrameObserver {
 public:
  ModbusPollers(vzr::ModbusServer& server, int clients, int fastOnes, double hz) : server_(server) {
    for (int i = 0; i < clients; ++i)
      threads_.emplace_back([this, fast = i < fastOnes, hz] { poll(fast ? 1000.0 : hz); });
  }
  ~ModbusPollers() override { stop(); }
  void stop() {
    stop_.store(true);
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }
  void frameDecoded(const vzr::FrameReport&) override {
    const std::lock_guard lock(mutex_);
    decoded_[server_.values().frames] = Clock::now();
  }
  std::uint64_t reads() const { return reads_.load(); }
  std::uint64_t failures() const { return failures_.load(); }
  // From a frame on the window to its registers in a client's hands, in ms.
  std::vector<double> delays() const {
    const std::lock_guard lock(mutex_);
    std::vector<double> out;
    for (const auto& [n, at] : seen_)
      if (const auto d = decoded_.find(n); d != decoded_.end())
        out.push_back(std::chrono::duration<double, std::milli>(at - d->second).count());
    return out;
  }

 private:
  void poll(double hz) {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", server_.port());
    if (ctx == nullptr || modbus_connect(ctx) != 0) {
      failures_.fetch_add(1);
      if (ctx != nullptr) modbus_free(ctx);
      return;
    }
    std::uint16_t r[vzr::modbus_reg::kCount];
    auto due = Clock::now();
    while (!stop_.load()) {
      due += std::chrono::microseconds(static_cast<std::int64_t>(1e6 / hz));
      std::this_thread::sleep_until(due);
      if (modbus_read_input_registers(ctx, 0, vzr::modbus_reg::kCount, r) !=
          vzr::modbus_reg::kCount) {
        failures_.fetch_add(1);
        continue;
      }
      reads_.fetch_add(1);
      const auto now = Clock::now();
      const std::uint32_t n = std::uint32_t{r[vzr::modbus_reg::kFrameCounter]} << 16 |
                              r[vzr::modbus_reg::kFrameCounter + 1];
      const std::lock_guard lock(mutex_);
      seen_.emplace(n, now);  // the first read of that frame only
    }
    modbus_close(ctx);
    modbus_free(ctx);
  }

  vzr::ModbusServer& server_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> reads_{0};
  std::atomic<std::uint64_t> failures_{0};
  mutable std::mutex mutex_;
  std::map<std::uint32_t, Clock::time_point> decoded_;
  std::map<std::uint32_t, Clock::time_point> seen_;
  std::vector<std::thread> threads_;
};

void BM_PollLoopExtras(benchmark::State& st) {
  vzr::bench::qtApp();
  const auto mode = st.range(0);
  for (auto _ : st) {
    vzr::CommandLine cl;
    if (mode == 1) cl.extras.runLogDir = "set by measure()";
    if (mode < 2) {
      measure(st, cl, true);
      continue;
    }
    if (mode == 6) {
      cl.extras.alertPercent = 50;
      measure(st, cl, true, [](vzr::gui::Application& program) {
        // The simulated crystal deposits 2 Å/s.
        program.state().program.layer(1).THRESHOLD = 2 * pollSeconds();
      });
      continue;
    }
    if (mode >= 7) {
      cl.extras.modbus = vzr::ModbusEndpoint{"127.0.0.1", 0};
      std::unique_ptr<ModbusPollers> pollers;
      measure(
          st, cl, true,
          [&](vzr::gui::Application& program) {
            vzr::ModbusServer* server = program.core().modbusServer();
            pollers = std::make_unique<ModbusPollers>(*server, 8, mode == 8 ? 1 : 0, 10.0);
            program.core().context().frameObservers.push_back(pollers.get());
          },
          [&](vzr::gui::Application& program) {
            pollers->stop();
            std::erase(program.core().context().frameObservers, pollers.get());
          });
      const std::vector<double> d = pollers->delays();
      st.counters["modbus_reads"] = double(pollers->reads());
      st.counters["modbus_failures"] = double(pollers->failures());
      st.counters["modbus_delay_p50_ms"] = percentile(d, 0.50);
      st.counters["modbus_delay_p99_ms"] = percentile(d, 0.99);
      st.counters["modbus_delay_max_ms"] = d.empty() ? 0.0 : *std::max_element(d.begin(), d.end());
      continue;
    }
#ifdef VZR_BENCH_MQTT
    std::unique_ptr<vzr::test::MqttBroker> broker;
    int port = vzr::test::MqttBroker::freePort();
    if (mode != 3) {
      auto b = vzr::test::MqttBroker::start(VZR_MOSQUITTO_PATH);
      if (!b) return st.SkipWithError(b.failure().message.c_str());
      broker = std::move(b).value();
      port = broker->port();
    }
    cl.extras.mqtt = vzr::MqttTarget{"127.0.0.1", port};
    cl.extras.station = "bench";
    std::unique_ptr<Flood> flood;
    measure(st, cl, true, [&](vzr::gui::Application& program) {
      if (mode == 4) {
        for (int i = 0; i < 50 && !program.core().liveValues()->stats().connected; ++i)
          runEventsFor(100);
        broker->freeze();
      }
      if (mode == 5) flood = std::make_unique<Flood>(port);
    });
    if (flood) {
      st.counters["flood_sent"] = double(flood->sent());
      st.counters["flood_received"] = double(flood->received());
    }
    if (broker) broker->thaw();
#else
    return st.SkipWithError("built without the MQTT broker helper (tests off)");
#endif
  }
}
BENCHMARK(BM_PollLoopExtras)->DenseRange(0, 8)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
