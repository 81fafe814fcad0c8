#include "records/run_summary.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <filesystem>
#include <mutex>
#include <utility>

#include "base/date_time_text.h"
#include "base/number_text.h"
#include "files/layer_program_file.h"
#include "io/file_handle.h"
#include "io/file_io.h"
#include "records/crash_recovery.h"
#include "records/summary_file.h"

namespace vzr {
namespace {

using C = SummaryColumn;

// How long the exit waits for the records of the run it stopped.
constexpr std::chrono::milliseconds kExitWait{2000};

std::string reasonText(StopReason reason) {
  switch (reason) {
    case StopReason::Button:
      return "button";
    case StopReason::Exit:
      return "exit";
    case StopReason::Signal:
      return "signal";
  }
  return {};
}

// Takes both separators: "D:\logs\a.csv" and "logs/a.csv" both give "a.csv". The bare name is what
// recoverCutRuns accepts and joins to its folder.
std::string baseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// With no source path the fields are left untouched, not cleared, so a caller that reuses filled
// fields must clear them first, as runStopped does.
void putProgramSource(const ProgramState& s, SummaryFields& fields) {
  if (s.programSource.path.empty()) return;
  fields[C::programFile] = s.programSource.path;
  fields[C::programSha256] = s.programSource.fileSha256;
  fields[C::programChanged] = flagText(programChangedSinceSource(s));
}

struct RunSummary::Shared {
  explicit Shared(std::string dir) : folder(std::move(dir)) {}
  const std::string folder;

  // The records fail apart: the lines and markers, and the pictures.
  enum Kind { kLines, kPictures };
  // Stops whose lines wait for the disk; beyond that the oldest one's marker
  // is let go, for the next start to summarise its run.
  static constexpr std::size_t kMostUnwritten = 16;

  // Guarded by mutex.
  mutable std::mutex mutex;
  std::array<bool, 2> failing{};
  std::array<std::optional<std::string>, 2> untold;
  Stats stats;
  std::vector<RecoveredRun> recovered;
  // Set before the first task; wakes the summary on the user-interface thread.
  std::function<void()> wake;

  // The writer thread's own.
  RunMarker marker;  // of the run going on
  struct Unwritten {
    SummaryFields fields;
    RunMarker marker;  // held until the line is on the disk
  };
  std::deque<Unwritten> unwritten;

  // A failure starts an episode of its kind, told once; a success ends it.
  void failed(Kind kind, const std::string& why) {
    {
      const std::lock_guard lock(mutex);
      if (failing[kind]) return;
      failing[kind] = true;
      untold[kind] = why;
    }
    if (wake) wake();
  }
  void succeeded(Kind kind) {
    const std::lock_guard lock(mutex);
    failing[kind] = false;
  }
  void counted(std::uint64_t bytes) {
    const std::lock_guard lock(mutex);
    ++stats.linesWritten;
    stats.bytesWritten += bytes;
  }

  // The stops' lines that waited, in order; false when one still cannot be written.
  bool writeUnwritten() {
    while (!unwritten.empty()) {
      auto wrote = appendSummaryLine(folder, unwritten.front().fields);
      if (!wrote) {
        failed(kLines, wrote.failure().message);
        return false;
      }
      counted(*wrote);
      succeeded(kLines);
      removeRunMarker(unwritten.front().marker);
      unwritten.pop_front();
    }
    return true;
  }

  bool mark(const std::string& runFile, const SummaryFields& start) {
    // A stop's line that waited goes before anything of the next run.
    (void)writeUnwritten();
    const std::string path = markerPathFor(runFile);
    if (marker.file.isOpen() && marker.path == path && stillNamedBy(marker.file, path)) return true;
    // This run's marker beside a name it no longer takes, or beside a file
    // that went away: a marker beside the new file takes its place.
    removeRunMarker(marker);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(
            std::filesystem::path(std::u8string(path.begin(), path.end())), ec)))
      return false;
    SummaryFields fields = start;
    fields[C::runLogFile] = baseName(runFile);
    auto made = writeRunMarker(path, kRunSummaryHeader + summaryLine(fields));
    if (!made) {
      failed(kLines, made.failure().message);
      return true;
    }
    marker = std::move(made).value();
    return true;
  }

  void append(const std::string& runFile, SummaryFields fields, bool endsRun) {
    if (!runFile.empty()) fields[C::runLogFile] = baseName(runFile);
    if (writeUnwritten()) {
      auto wrote = appendSummaryLine(folder, fields);
      if (wrote) {
        counted(*wrote);
        succeeded(kLines);
        if (endsRun) removeRunMarker(marker);
        return;
      }
      failed(kLines, wrote.failure().message);
    }
    // An alert's line is lost (and told); a stop's waits with its marker.
    if (!endsRun) return;
    unwritten.push_back({std::move(fields), std::move(marker)});
    marker = RunMarker{};
    if (unwritten.size() > kMostUnwritten) {
      (void)unwritten.front().marker.file.close();
      unwritten.pop_front();
    }
  }

  // Lets every marker go (the process may end next): the next start
  // summarises the runs whose lines did not get there.
  void release() {
    (void)marker.file.close();
    for (Unwritten& u : unwritten) (void)u.marker.file.close();
    unwritten.clear();
  }

  void picture(const std::string& runFile, const std::function<Status(const std::string&)>& job) {
    // Nothing to draw or no file to put it beside counts neither as a failure nor as a success, so
    // the episode state stays.
    if (!job || runFile.empty()) return;
    const std::string path = snapshotPathFor(runFile);
    if (const Status st = job(path); !st) return failed(kPictures, st.failure().message);
    succeeded(kPictures);
    // The size serves the statistics only; failing to read it does not make the picture a failure.
    std::error_code ec;
    const auto size = std::filesystem::file_size(
        std::filesystem::path(std::u8string(path.begin(), path.end())), ec);
    const std::lock_guard lock(mutex);
    if (!ec) stats.snapshotBytes += size;
  }

  void recover(const CrystalLifeSettings& crystal) {
    const Recovery r = recoverCutRuns(folder, crystal);
    {
      const std::lock_guard lock(mutex);
      stats.runsRecovered += r.recovered;
      stats.linesWritten += r.recovered;
      stats.bytesWritten += r.bytes;
      recovered.insert(recovered.end(), r.runs.begin(), r.runs.end());
    }
    if (!r.problems.empty()) failed(kLines, r.problems.front());
  }
};

RunSummary::RunSummary(std::string folder, RunLogWriter& writer, const ProgramState& state,
                       Clock& clock, Dialogs& dialogs, CrystalLifeSettings crystal,
                       PlotSnapshots* snapshots, UiPoster* poster)
    : shared_(std::make_shared<Shared>(std::move(folder))),
      writer_(writer),
      state_(state),
      clock_(clock),
      dialogs_(dialogs),
      crystal_(crystal),
      snapshots_(snapshots),
      relay_(poster, [this] { tellFailure(); }) {
  shared_->wake = relay_.wake();
  writer_.setCompanion([this](const RunStartReport& start) { return startRecords(start); });
  writer_.onWriterThread(
      [shared = shared_, crystal](const std::string&) { shared->recover(crystal); });
}

RunSummary::~RunSummary() {
  writer_.setCompanion(nullptr);
  // The writer's thread lets go of the marker of a run that is still going
  // (there is none after an exit, which stops the run first) and of those
  // whose lines are still waiting.
  writer_.onWriterThread([shared = shared_](const std::string&) { shared->release(); });
}

std::string RunSummary::timeText(double days) {
  return isoLocalDateTimeText(days, clock_.utcOffsetSeconds(days));
}

BesideRunFile RunSummary::startRecords(const RunStartReport& start) {
  running_ = true;
  rateSum_ = 0.0;
  rateCount_ = 0;
  logFull_ = state_.TAKT_GO >= kMaxSamples;
  portLost_ = false;
  startSeconds_ = start.elapsedSeconds;

  SummaryFields& f = start_;
  f = SummaryFields{};
  f[C::event] = "recovered";  // as the marker tells it; a stop writes "stop"
  f[C::startTime] = timeText(start.wallDays);
  f[C::layer] = integerText(start.layer);
  f[C::material] = start.material;
  f[C::density] = singleText(start.density);
  f[C::zfactor] = singleText(start.zfactor);
  f[C::geometricFactor] = singleText(start.kgf);
  f[C::thresholdA] = integerText(start.thresholdA);
  f[C::thicknessStartA] = patternText(start.thicknessA, 1, 1);
  f[C::frequencyStartHz] = patternText(start.frequencyHz, 1, 2);
  f[C::layerSeconds] = integerText(start.elapsedSeconds);
  f[C::runId] = newRunId();
  putProgramSource(state_, f);
  return [shared = shared_, f](const std::string& runFile) { return shared->mark(runFile, f); };
}

void RunSummary::runStarted(const RunStartReport&) {
  // The start itself was taken by startRecords, which the writer asked first.
  tellFailure();
}

void RunSummary::secondTaken(const RunSampleReport& sample) {
  tellFailure();
  if (!running_) return;
  // The same test as the run tick's, which keeps no sample past the last one.
  if (state_.TAKT_GO >= kMaxSamples) logFull_ = true;
  // The first sample seeds both bounds, which is why runStarted resets only the sum and the count.
  rateMin_ = rateCount_ == 0 ? sample.rateAps : std::min(rateMin_, sample.rateAps);
  rateMax_ = rateCount_ == 0 ? sample.rateAps : std::max(rateMax_, sample.rateAps);
  rateSum_ += sample.rateAps;
  ++rateCount_;
}

void RunSummary::runStopped(const RunStopReport& stop) {
  tellFailure();
  if (!running_) return;
  running_ = false;
  SummaryFields f = start_;
  f[C::event] = "stop";
  f[C::endTime] = timeText(stop.wallDays);
  f[C::thicknessEndA] = patternText(stop.thicknessA, 1, 1);
  if (rateCount_ > 0) {
    f[C::rateMean] = patternText(rateSum_ / static_cast<double>(rateCount_), 1, 2);
    f[C::rateMin] = patternText(rateMin_, 1, 2);
    f[C::rateMax] = patternText(rateMax_, 1, 2);
  }
  f[C::runSeconds] = integerText(stop.elapsedSeconds - startSeconds_);
  f[C::layerSeconds] = integerText(stop.elapsedSeconds);
  f[C::frequencyEndHz] = patternText(stop.frequencyHz, 1, 2);
  if (stop.frequencyHz > 0.0)
    f[C::crystalLifePercent] = patternText(crystalLifePercent(stop.frequencyHz, crystal_), 1, 1);
  f[C::stopReason] = reasonText(stop.reason);
  f[C::logFull] = flagText(logFull_);
  f[C::portLost] = flagText(portLost_);
  // Program fields as they stand now: a change during the run counts.
  f[C::programFile].clear();
  f[C::programSha256].clear();
  f[C::programChanged].clear();
  putProgramSource(state_, f);
  queueLine(std::move(f), true, snapshots_ ? snapshots_->take() : nullptr);
  // The process ends next; the records of this stop go to the disk first,
  // and the exit tells what failed.
  if (stop.reason != StopReason::Button) (void)writer_.flushFor(kExitWait);
}

void RunSummary::alertRaised(const AlertReport& alert) {
  tellFailure();
  // During a run the line keeps the start's details, such as density and program; outside one it
  // carries the alert's own values alone.
  SummaryFields f = running_ ? start_ : SummaryFields{};
  f[C::event] = "alert";
  f[C::layerSeconds].clear();  // the start's, not the alert's
  f[C::endTime] = timeText(alert.wallDays);
  f[C::layer] = integerText(alert.layer);
  f[C::material] = alert.material;
  f[C::thresholdA] = integerText(alert.thresholdA);
  f[C::thicknessEndA] = patternText(alert.thicknessA, 1, 1);
  f[C::alertPercent] = integerText(alert.percent);
  queueLine(std::move(f), false, nullptr);
}

void RunSummary::portChanged(bool open) {
  tellFailure();
  // Stays set when the port opens again, so a short loss still shows in the stop line; runStarted
  // clears it.
  if (running_ && !open) portLost_ = true;
}

// The line goes before the picture, so a slow or failed picture does not hold up the run's record.
// Alerts pass endsRun as false, which keeps the marker and draws nothing.
void RunSummary::queueLine(SummaryFields fields, bool endsRun,
                           std::function<Status(const std::string&)> job) {
  writer_.onWriterThread([shared = shared_, fields = std::move(fields), endsRun,
                          job = std::move(job)](const std::string& runFile) {
    shared->append(runFile, fields, endsRun);
    if (endsRun) shared->picture(runFile, job);
  });
}

RunSummary::Stats RunSummary::stats() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->stats;
}

std::vector<RecoveredRun> RunSummary::recoveredRuns() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->recovered;
}

void RunSummary::tellFailure(Dialogs& to) {
  std::array<std::optional<std::string>, 2> why;
  {
    const std::lock_guard lock(shared_->mutex);
    why = std::exchange(shared_->untold, {});
  }
  std::string reasons;
  for (const auto& w : why) {
    if (!w) continue;
    if (!reasons.empty()) reasons += "; ";
    reasons += *w;
  }
  if (reasons.empty()) return;
  to.notice(std::string(kRunSummaryFailedText) + reasons + std::string(kRunSummaryFailedEnd),
            kRunSummaryFailedTitle);
}

}  // namespace vzr
