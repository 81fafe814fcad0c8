// The soak: the whole program (the real Application: Qt serial link on a
// pseudo-terminal, the event loop and clock, the core and the view on the
// offscreen platform) measuring layer after layer against the simulated
// monitor while faults come at random: garbage, short frames, bursts of many
// frames at once, silences, a stopped crystal, noise, hang-ups and returns.
//
//   vzr_soak [--seconds N] [--seed S] [--every M]
//
// It checks, and reports at the end (every M seconds too on a long soak):
//  - the program stays up and its event loop keeps turning, no box comes up;
//  - every frequency and every live thickness shown is one that four bytes
//    the line carried give (the monitor reports each write), and the two
//    displays agree with each other during a run;
//  - the indicator follows the crystal;
//  - polls go out ten times a second whenever the line is up (the
//    monitor's request times; a gap of a poll or more counts as missed);
//  - CPU of the program's thread and memory at the start and at the end.
// Exit status 0 when nothing was violated, 1 otherwise.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "base/number_text.h"
#include "gui/application.h"
#include "gui/live_box.h"
#include "link/frame.h"
#include "sim/pty_monitor.h"

using vzr::gui::Application;
using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

double seconds(Steady::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Bytes of the heap in use (the program and the soak's own records), which
// tells a growth of what is kept from the allocator's holding on to freed
// pages. -1 where the C library cannot say.
long heapInUseKb() {
#if defined(__GLIBC__)
  return static_cast<long>(mallinfo2().uordblks / 1024);
#else
  return -1;
#endif
}

// CPU time of the calling thread.
Steady::duration threadCpu() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// A field of /proc/self/status in kB (VmRSS, VmHWM).
long statusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(field + ":"))
      return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
  return -1;
}

// Every four bytes in a row that the line carried in the last seconds: what
// the program may show. Fed on the monitor's thread, read on the program's.
class LineRecord {
 public:
  struct Window {
    Steady::time_point at;
    double freq;
    std::string text;  // as the frequency label shows it
    bool aligned;      // the start of an answer or of a frame in a burst
  };

  void observe(std::span<const std::uint8_t> bytes) {
    const std::lock_guard lock(mutex_);
    const auto now = Steady::now();
    // A window that begins in an earlier write continues into this one.
    std::vector<std::uint8_t> joined(tail_.begin(), tail_.end());
    const std::size_t carried = joined.size();
    joined.insert(joined.end(), bytes.begin(), bytes.end());
    for (std::size_t at = 0; at + vzr::kFrameBytes <= joined.size(); ++at) {
      if (at + vzr::kFrameBytes <= carried) continue;  // formed with the earlier write
      const auto f = vzr::decodeFrame(std::span(joined).subspan(at, vzr::kFrameBytes));
      const double hz = vzr::frequencyFromCount(f->count);
      const bool aligned = at >= carried && (at - carried) % vzr::kFrameBytes == 0 &&
                           bytes.size() % vzr::kFrameBytes == 0;
      windows_.push_back({now, hz, vzr::patternText(hz, 9, 2), aligned});
    }
    tail_.assign(joined.end() - std::min<std::ptrdiff_t>(3, std::ssize(joined)), joined.end());
    bytes_ += bytes.size();
    while (!windows_.empty() && now - windows_.front().at > kKept) windows_.pop_front();
  }
  /// The line was replaced: no window spans the old line and the new one.
  void lineBreak() {
    const std::lock_guard lock(mutex_);
    tail_.clear();
  }
  /// The recent windows, oldest first.
  std::vector<Window> recent() const {
    const std::lock_guard lock(mutex_);
    return {windows_.begin(), windows_.end()};
  }
  std::uint64_t bytes() const {
    const std::lock_guard lock(mutex_);
    return bytes_;
  }

 private:
  static constexpr auto kKept = 10s;
  mutable std::mutex mutex_;
  std::vector<std::uint8_t> tail_;
  std::deque<Window> windows_;
  std::uint64_t bytes_ = 0;
};

enum class Phase { Normal, Garbage, Short, Bursts, Silence, Stopped, Noise, HangUp, Mixed, kCount };

const char* phaseName(Phase p) {
  switch (p) {
    case Phase::Normal:
      return "normal";
    case Phase::Garbage:
      return "garbage";
    case Phase::Short:
      return "short frames";
    case Phase::Bursts:
      return "bursts";
    case Phase::Silence:
      return "silences";
    case Phase::Stopped:
      return "stopped crystal";
    case Phase::Noise:
      return "noise";
    case Phase::HangUp:
      return "hang-ups";
    case Phase::Mixed:
      return "garbage+short+bursts";
    case Phase::kCount:
      break;
  }
  return "?";
}

struct Options {
  int seconds = 40;
  std::uint64_t seed = 1;
  int every = 600;
};

class Soak {
 public:
  Soak(Application& app, vzr::sim::PtyMonitor& mon, LineRecord& line, const Options& o)
      : app_(app), mon_(mon), line_(line), o_(o), random_(o.seed) {}

  int run();

 private:
  // A display to be found in what the line carried, tried again for a while:
  // the monitor reports a write just after making it, so a display may
  // come first.
  struct Pending {
    std::string what;
    std::function<bool(const std::vector<LineRecord::Window>&)> found;
    Steady::time_point since;
  };
  // The program thread's CPU share and the memory over a stretch of time.
  struct Meter {
    Steady::time_point wall;
    Steady::duration cpu;
  };
  struct Snapshot {
    double at;
    double cpuPercent;
    long rssKb;
    long heapKb;
  };

  void sample();
  void nextPhase();
  void rotateLayer();
  void takeRequests();
  void violation(const std::string& what);
  void checkPending();
  void expect(std::string what, std::function<bool(const std::vector<LineRecord::Window>&)> found);
  /// Thickness text of a frequency on the current layer with the reference `ref`.
  /// The thickness shown for a frame at `freq` of a run from `ref` that went
  /// on from `base`.
  std::string thicknessText(double base, double ref, double freq) const;
  Meter meter() const { return {Steady::now(), threadCpu() - checkerCpu_}; }
  Snapshot since(const Meter& m) const;
  void print(const Snapshot& s);
  QString text(const char* name) const;

  Application& app_;
  vzr::sim::PtyMonitor& mon_;
  LineRecord& line_;
  const Options o_;
  std::mt19937_64 random_;
  Steady::time_point start_ = Steady::now();
  Steady::time_point end_;

  // Faults.
  Phase phase_ = Phase::Normal;
  std::vector<Phase> bag_;
  Steady::time_point phaseStart_;
  std::map<Phase, int> injected_;
  bool hungUp_ = false;
  std::vector<std::pair<Steady::time_point, Steady::time_point>> downs_;  // hang-up, return

  // Displays.
  QString shownFreq_, shownThick_;
  QString thickAtStart_;
  bool thickChangedInRun_ = false;
  std::uint64_t freqChanges_ = 0, thickChanges_ = 0, pairs_ = 0;
  std::uint64_t alignedFreq_ = 0;
  std::vector<Pending> pending_;
  std::vector<std::string> violations_;
  Steady::time_point lastFrame_{};
  std::uint64_t frames_ = 0;

  // Layers and runs.
  int layer_ = 1;
  int runs_ = 0;
  Steady::time_point nextRotation_;

  // Polls.
  Steady::time_point lastRequest_{};
  std::uint64_t requests_ = 0, missed_ = 0;
  Steady::duration longestGap_{};

  // Event loop and CPU.
  Steady::time_point lastSample_{};
  Steady::duration longestStall_{};
  Steady::duration checkerCpu_{};
  std::set<int> started_;  // the layers started so far
};

QString Soak::text(const char* name) const {
  QWidget* w = app_.view().widget(name);
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* live = qobject_cast<vzr::gui::LiveBox*>(w)) return live->text();
  return {};
}

void Soak::violation(const std::string& what) {
  if (violations_.size() < 50)
    std::printf("VIOLATION at %.1f s: %s\n", seconds(Steady::now() - start_), what.c_str());
  violations_.push_back(what);
}

std::string Soak::thicknessText(double base, double ref, double freq) const {
  const vzr::ProgramState& s = app_.state();
  const vzr::LayerRecord& l = s.current();
  return vzr::floorText(base + vzr::thicknessFrom({ref, freq, l.DENSITY, l.KGF, s.KCAL}));
}

void Soak::expect(std::string what,
                  std::function<bool(const std::vector<LineRecord::Window>&)> found) {
  pending_.push_back({std::move(what), std::move(found), Steady::now()});
}

void Soak::checkPending() {
  if (pending_.empty()) return;
  const auto w = line_.recent();
  const auto now = Steady::now();
  std::vector<Pending> left;
  for (Pending& p : pending_) {
    if (p.found(w)) continue;
    if (now - p.since > 1500ms) {
      violation("shown " + p.what + ", which no four bytes of the line give");
    } else {
      left.push_back(std::move(p));
    }
  }
  pending_ = std::move(left);
}

void Soak::sample() {
  const auto cpuBefore = threadCpu();
  const auto now = Steady::now();
  if (lastSample_ != Steady::time_point{})
    longestStall_ = std::max(longestStall_, now - lastSample_);
  lastSample_ = now;

  if (QWidget* box = QApplication::activeModalWidget()) {
    violation("a box came up: " + box->windowTitle().toStdString());
    box->close();
  }
  const vzr::ProgramState& s = app_.state();
  const QString freq = text("labfreq");
  const QString thick = text("Text16");
  const bool running = s.RUNNING == 1;
  bool changed = false;
  if (freq != shownFreq_) {
    shownFreq_ = freq;
    changed = true;
    ++freqChanges_;
    expect("frequency " + freq.toStdString(), [this, f = freq.toStdString()](const auto& w) {
      const auto it = std::find_if(w.begin(), w.end(), [&](const auto& x) { return x.text == f; });
      if (it == w.end()) return false;
      alignedFreq_ +=
          std::any_of(it, w.end(), [&](const auto& x) { return x.text == f && x.aligned; });
      return true;
    });
  }
  if (running && thick != shownThick_) {
    shownThick_ = thick;
    changed = true;
    ++thickChanges_;
    if (thick != thickAtStart_) thickChangedInRun_ = true;
  }
  // Once the run shows a thickness of its own, both displays come from one
  // frame: its frequency, and the thickness that frequency gives.
  if (running && thickChangedInRun_ && changed) {
    ++pairs_;
    expect("thickness " + thick.toStdString() + " with frequency " + freq.toStdString(),
           [this, f = freq.toStdString(), t = thick.toStdString(), base = s.runBaseA,
            ref = s.FREQ_REF](const auto& w) {
             return std::any_of(w.begin(), w.end(), [&](const auto& x) {
               return x.text == f && thicknessText(base, ref, x.freq) == t;
             });
           });
  }
  checkPending();

  // The indicator follows the crystal, once a phase has had frames for a while.
  if (now - phaseStart_ > 1500ms && now - lastFrame_ < 300ms) {
    if (phase_ == Phase::Stopped && s.GENERATION != vzr::kFalse)
      violation("the crystal stopped but the program says it oscillates");
    if (phase_ == Phase::Normal && s.GENERATION != vzr::kTrue)
      violation("the crystal oscillates but the program says it does not");
  }
  checkerCpu_ += threadCpu() - cpuBefore;
}

void Soak::nextPhase() {
  if (hungUp_) {
    if (const vzr::Status st = mon_.reattach(); !st) {
      violation("the monitor could not come back: " + st.failure().message);
    } else {
      hungUp_ = false;
      downs_.back().second = Steady::now();
    }
  }
  mon_.setStopped(false);
  mon_.setSilent(false);
  mon_.setNoiseHz(0.0);
  mon_.setGarbageFraction(0.0);
  mon_.setShortFrameFraction(0.0);
  mon_.setBurstFraction(0.0);

  // Every other phase is a fault: each kind once in a random order, then
  // again in another, so that even a short soak meets them all.
  if (phase_ == Phase::Normal) {
    if (bag_.empty()) {
      for (int k = 1; k < static_cast<int>(Phase::kCount); ++k)
        bag_.push_back(static_cast<Phase>(k));
      std::shuffle(bag_.begin(), bag_.end(), random_);
    }
    phase_ = bag_.back();
    bag_.pop_back();
  } else {
    phase_ = Phase::Normal;
  }
  const auto ms = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random_);
  };
  int length = phase_ == Phase::Normal ? ms(1000, 2500) : ms(500, 3000);
  switch (phase_) {
    case Phase::Garbage:
      mon_.setGarbageFraction(0.3);
      break;
    case Phase::Short:
      mon_.setShortFrameFraction(0.3);
      break;
    case Phase::Bursts:
      mon_.setBurstFraction(0.3);
      break;
    case Phase::Silence:
      mon_.setSilent(true);
      length = ms(2200, 3500);  // past the watchdog's 2 s
      break;
    case Phase::Stopped:
      mon_.setStopped(true);
      length = ms(2000, 3000);
      break;
    case Phase::Noise:
      mon_.setNoiseHz(50.0);
      break;
    case Phase::HangUp:
      mon_.hangUp();
      line_.lineBreak();
      hungUp_ = true;
      downs_.push_back({Steady::now(), Steady::time_point::max()});
      break;
    case Phase::Mixed:
      mon_.setGarbageFraction(0.2);
      mon_.setShortFrameFraction(0.2);
      mon_.setBurstFraction(0.2);
      break;
    case Phase::Normal:
    case Phase::kCount:
      break;
  }
  if (phase_ != Phase::Normal) ++injected_[phase_];
  phaseStart_ = Steady::now();
  if (Steady::now() + std::chrono::milliseconds(length) < end_)
    QTimer::singleShot(length, [this] { nextPhase(); });
}

void Soak::rotateLayer() {
  auto* button = qobject_cast<QPushButton*>(app_.view().widget("Command1"));
  vzr::ProgramState& s = app_.state();
  if (s.RUNNING == 1) QTest::mouseClick(button, Qt::LeftButton);
  if (s.RUNNING != 0) violation("the run did not stop");
  layer_ = layer_ % vzr::kRowsPerPage + 1;
  QTest::mouseClick(app_.view().widget("Labeln", layer_), Qt::LeftButton);
  if (s.program.CUR_LAYER != layer_) violation("the layer was not selected");
  thickAtStart_ = text("Text16");
  shownThick_ = thickAtStart_;
  thickChangedInRun_ = false;
  const double reached = s.program.layer(layer_).reachedA;
  QTest::mouseClick(button, Qt::LeftButton);
  if (s.RUNNING != 1) violation("the run did not start");
  ++runs_;
  // Every run's reference frequency is one the line gave. A layer started
  // before goes on from the thickness it reached, one never started from 0.
  expect("reference frequency", [f = vzr::patternText(s.FREQ_REF, 9, 2)](const auto& w) {
    return std::any_of(w.begin(), w.end(), [&](const auto& x) { return x.text == f; });
  });
  if (s.runBaseA != (started_.contains(layer_) ? reached : 0.0))
    violation("a layer started again did not go on from the thickness it reached");
  started_.insert(layer_);
}

void Soak::takeRequests() {
  // The monitor keeps the last 4096 request times, about seven minutes.
  for (const auto t : mon_.requestTimes()) {
    if (t <= lastRequest_) continue;
    if (lastRequest_ != Steady::time_point{}) {
      const bool down = std::any_of(downs_.begin(), downs_.end(), [&](const auto& d) {
        return d.first < t && d.second > lastRequest_;
      });
      if (!down) {
        const auto gap = t - lastRequest_;
        longestGap_ = std::max(longestGap_, gap);
        const auto polls = (gap + 50ms) / 100ms;
        if (polls > 1) missed_ += static_cast<std::uint64_t>(polls - 1);
      }
    }
    lastRequest_ = t;
    ++requests_;
  }
}

Soak::Snapshot Soak::since(const Meter& m) const {
  const Meter now = meter();
  const double wall = seconds(now.wall - m.wall);
  return {seconds(now.wall - start_), wall > 0 ? 100.0 * seconds(now.cpu - m.cpu) / wall : 0.0,
          statusKb("VmRSS"), heapInUseKb()};
}

void Soak::print(const Snapshot& snap) {
  std::printf(
      "%7.0f s: program thread CPU %5.2f %%, RSS %.1f MB, heap in use %.2f MB, polls %llu, "
      "missed %llu, runs %d, violations %zu\n",
      snap.at, snap.cpuPercent, double(snap.rssKb) / 1024.0, double(snap.heapKb) / 1024.0,
      static_cast<unsigned long long>(requests_), static_cast<unsigned long long>(missed_), runs_,
      violations_.size());
  std::fflush(stdout);
}

int Soak::run() {
  end_ = start_ + std::chrono::seconds(o_.seconds);
  QTimer sampler;
  sampler.setTimerType(Qt::PreciseTimer);
  QObject::connect(&sampler, &QTimer::timeout, [this] { sample(); });
  app_.link().setFrameObserver([this] {
    lastFrame_ = Steady::now();
    ++frames_;
    sample();
  });

  // The first frame, then a run on layer 1 and the faults.
  const auto firstBy = Steady::now() + 5s;
  while (app_.state().GENERATION != vzr::kTrue && Steady::now() < firstBy) QTest::qWait(10);
  if (app_.state().GENERATION != vzr::kTrue) {
    std::printf("the program never saw a frame\n");
    return 1;
  }
  layer_ = vzr::kRowsPerPage;  // the first rotation selects layer 1
  rotateLayer();
  sampler.start(20);
  phaseStart_ = Steady::now();
  QTimer::singleShot(2000, [this] { nextPhase(); });

  // CPU and memory over seconds 5..15 (start-up is over by then), every
  // `every` seconds on a long soak, and over the last ten seconds.
  const auto rotation = [&] {
    return std::chrono::milliseconds(std::uniform_int_distribution<int>(60000, 120000)(random_));
  };
  const auto at = [&](double s) {
    return start_ + std::chrono::milliseconds(std::llround(s * 1000));
  };
  nextRotation_ = o_.seconds <= 120 ? at(o_.seconds / 2.0) : Steady::now() + rotation();
  std::optional<Meter> early, periodic, last;
  std::optional<Snapshot> start;
  auto nextReport = at(o_.every);
  auto nextRequests = Steady::now() + 60s;
  while (Steady::now() < end_) {
    QTest::qWait(50);
    const auto now = Steady::now();
    if (now >= nextRotation_) {
      rotateLayer();
      nextRotation_ = now + rotation();
    }
    if (!early && now >= at(5)) early = meter();
    if (early && !start && now >= at(15)) {
      start = since(*early);
      takeRequests();
      print(*start);
      periodic = meter();
    }
    if (!last && now >= end_ - 10s && now >= at(15)) last = meter();
    if (periodic && now >= nextReport) {
      takeRequests();
      print(since(*periodic));
      periodic = meter();
      nextReport += std::chrono::seconds(o_.every);
    }
    if (now >= nextRequests) {
      takeRequests();
      nextRequests = now + 60s;
    }
  }
  sampler.stop();
  app_.link().setFrameObserver({});
  const Snapshot end = since(last.value_or(early.value_or(meter())));
  // Whatever is still pending gets its last chance.
  for (int i = 0; i < 40 && !pending_.empty(); ++i) {
    QTest::qWait(50);
    checkPending();
  }
  takeRequests();
  print(end);

  const Snapshot first = start.value_or(end);
  std::printf("\n== soak of %d s (seed %llu)\n", o_.seconds,
              static_cast<unsigned long long>(o_.seed));
  int faults = 0;
  std::string kinds;
  for (const auto& [p, n] : injected_) {
    faults += n;
    kinds += std::string(kinds.empty() ? "" : ", ") + phaseName(p) + " " + std::to_string(n);
  }
  std::printf("faults injected: %d (%s)\n", faults, kinds.c_str());
  std::printf("runs: %d; frames handled: %llu; bytes on the line: %llu\n", runs_,
              static_cast<unsigned long long>(frames_),
              static_cast<unsigned long long>(line_.bytes()));
  std::printf("polls: %llu; missed while the line was up: %llu (longest gap %.0f ms)\n",
              static_cast<unsigned long long>(requests_), static_cast<unsigned long long>(missed_),
              1000.0 * seconds(longestGap_));
  std::printf(
      "frequencies shown: %llu changes (%llu of them whole frames, the rest other four "
      "bytes in a row); thicknesses shown: %llu changes; frequency and thickness pairs "
      "checked: %llu\n",
      static_cast<unsigned long long>(freqChanges_), static_cast<unsigned long long>(alignedFreq_),
      static_cast<unsigned long long>(thickChanges_), static_cast<unsigned long long>(pairs_));
  std::printf("event loop: longest pause %.0f ms\n", 1000.0 * seconds(longestStall_));
  std::printf("program thread CPU: start %.2f %% (seconds 5-15), end %.2f %% (last 10 s)\n",
              first.cpuPercent, end.cpuPercent);
  std::printf(
      "memory: RSS start %.1f MB, end %.1f MB; peak %.1f MB; heap in use start %.2f MB, "
      "end %.2f MB\n",
      double(first.rssKb) / 1024.0, double(end.rssKb) / 1024.0, double(statusKb("VmHWM")) / 1024.0,
      double(first.heapKb) / 1024.0, double(end.heapKb) / 1024.0);
  if (longestStall_ > 3s) violation("the event loop stood still");
  // Polls may come late on a loaded machine now and then, never for long.
  const std::uint64_t allowed = std::max<std::uint64_t>(5, requests_ / 100);
  if (missed_ > allowed)
    violation("polls missed while the line was up: " + std::to_string(missed_));
  if (faults == 0 && o_.seconds > 10) violation("no fault was injected");
  std::printf("violations: %zu\n", violations_.size());
  return violations_.empty() ? 0 : 1;
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto value = [&]() -> long long {
      if (i + 1 >= argc) return -1;
      return std::strtoll(argv[++i], nullptr, 10);
    };
    if (a == "--seconds") {
      o.seconds = static_cast<int>(value());
    } else if (a == "--seed") {
      o.seed = static_cast<std::uint64_t>(value());
    } else if (a == "--every") {
      o.every = static_cast<int>(value());
    } else {
      return false;
    }
  }
  return o.seconds > 0 && o.every > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  QApplication qt(argc, argv);
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr, "usage: vzr_soak [--seconds N] [--seed S] [--every M]\n");
    return 2;
  }
  vzr::gui::installFontSubstitutes();
  QTemporaryDir dir;
  if (!dir.isValid()) return 1;

  LineRecord line;
  vzr::sim::MonitorOptions mo;
  mo.link = dir.filePath("monitor").toStdString();
  mo.seed = o.seed;
  auto made = vzr::sim::PtyMonitor::create(mo);
  if (!made) {
    std::fprintf(stderr, "vzr_soak: %s\n", made.failure().message.c_str());
    return 1;
  }
  auto mon = std::move(made).value();
  mon->setWriteObserver([&line](std::span<const std::uint8_t> b) { line.observe(b); });
  mon->start();

  vzr::CommandLine cl;
  cl.ports[1] = mon->devicePath();
  cl.dataDir = dir.path().toStdString();
  Application app(cl, cl.dataDir);
  if (const vzr::Status st = app.start(); !st) {
    std::fprintf(stderr, "vzr_soak: %s\n", st.failure().message.c_str());
    return 1;
  }
  // Eight layers of the material the simulated crystal deposits.
  vzr::ProgramState& s = app.state();
  s.program.NLAYER = s.program.LAYER_COUNT = vzr::kRowsPerPage;
  for (int k = 1; k <= vzr::kRowsPerPage; ++k) {
    vzr::LayerRecord& l = s.program.layer(k);
    l.MATERIAL = "sio2";
    l.THRESHOLD = 30000;
    l.DENSITY = mo.crystal.density;
    l.KGF = mo.crystal.kgf;
  }
  app.core().showTab();
  app.view().render();

  Soak soak(app, *mon, line, o);
  const int status = soak.run();
  mon->setWriteObserver({});
  return status;
}
