#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/crystal_life.h"
#include "records/crash_recovery.h"
#include "records/run_summary_format.h"
#include "runlog/run_log_writer.h"
#include "state/program_state.h"
#include "window/observers.h"
#include "window/services.h"
#include "window/ui_relay.h"

namespace vzr {

/// Title of the notice that the run summary cannot be written.
inline constexpr std::string_view kRunSummaryFailedTitle = "СВОДКА ИЗМЕРЕНИЙ НЕ ЗАПИСЫВАЕТСЯ";
/// Start of that notice; the path and the reason follow, then kRunSummaryFailedEnd.
inline constexpr std::string_view kRunSummaryFailedText = "Сводка измерений не записывается: ";
/// End of that notice.
inline constexpr std::string_view kRunSummaryFailedEnd = ". Измерение продолжается.";

/// The record of every run in the run log folder: a line of runs.csv at each
/// stop and at each threshold alert, a picture of the two plots at each stop
/// beside the run's per-sample file, and a marker beside that file while the
/// run goes on, so that a run cut short by a crash is summarised at the next
/// start (recoverCutRuns). Every run has its own id (newRunId) on its marker
/// and its lines, so that its stop and a recovery are never both written.
/// The lines are built on the user-interface thread at once; the files are
/// written on the run log writer's thread: the marker before the run's file
/// (the writer asks for it, setCompanion), and again beside a new file of
/// the run; each stop's line on the disk before the marker goes. A stop's
/// line that cannot be written waits, its marker still held, and goes before
/// the next line of this program (its next start, alert or stop); a program
/// that ends first leaves the marker, and the next start summarises the run
/// from its file. A failure is told once by a notice that does not block, as
/// soon as the writer's thread meets it (through the poster), and the run
/// goes on; told again only after a success in between. The exit and a
/// signal wait for the stop's records, for at most about two seconds.
class RunSummary : public RunObserver, public AlertObserver, public LinkObserver {
 public:
  /// `folder`: the run log folder; `writer`: its per-sample writer, which
  /// must outlive this; `state`: read for the log's fill and the program's
  /// source; `snapshots`: none writes no pictures. Services used on the
  /// user-interface thread only; `poster` may be none. Summarises the runs
  /// cut short before, on the writer's thread. Takes each start from the
  /// writer (its companion), before the writer makes the run's file.
  RunSummary(std::string folder, RunLogWriter& writer, const ProgramState& state, Clock& clock,
             Dialogs& dialogs, CrystalLifeSettings crystal, PlotSnapshots* snapshots,
             UiPoster* poster = nullptr);
  ~RunSummary() override;
  RunSummary(const RunSummary&) = delete;
  RunSummary& operator=(const RunSummary&) = delete;

  void runStarted(const RunStartReport& start) override;
  void secondTaken(const RunSampleReport& sample) override;
  void runStopped(const RunStopReport& stop) override;
  void alertRaised(const AlertReport& alert) override;
  void portChanged(bool open) override;

  /// What has been written so far.
  struct Stats {
    std::uint64_t linesWritten = 0;  ///< the header not counted
    std::uint64_t bytesWritten = 0;  ///< of runs.csv, the header included
    std::uint64_t snapshotBytes = 0;
    std::uint64_t runsRecovered = 0;
  };
  Stats stats() const;

  /// Tells a failure that the writer's thread met since the last call.
  void tellFailure() { tellFailure(dialogs_); }
  /// The same through `to` (the exit tells in a box or on standard error).
  void tellFailure(Dialogs& to);

  /// The runs cut short before this start that have been summarised so far
  /// (the summary is made on the run log writer's thread: after
  /// RunLogWriter::flushFor it is done, unless the disk hangs).
  std::vector<RecoveredRun> recoveredRuns() const;

 private:
  struct Shared;
  std::string timeText(double days);
  // The start of a run and what goes beside its file: the writer asks, at
  // the start, before it makes the file.
  BesideRunFile startRecords(const RunStartReport& start);
  void queueLine(SummaryFields fields, bool endsRun, std::function<Status(const std::string&)> job);

  std::shared_ptr<Shared> shared_;
  RunLogWriter& writer_;
  const ProgramState& state_;
  Clock& clock_;
  Dialogs& dialogs_;
  const CrystalLifeSettings crystal_;
  PlotSnapshots* snapshots_;

  // The run going on.
  bool running_ = false;
  SummaryFields start_;
  std::int64_t startSeconds_ = 0;
  double rateSum_ = 0.0;
  std::int64_t rateCount_ = 0;
  double rateMin_ = 0.0;
  double rateMax_ = 0.0;
  bool logFull_ = false;
  bool portLost_ = false;
  UiRelay relay_;
};

/// The fields that the program's source gives at this moment: the file, the
/// SHA-256 of its bytes, and whether the table was changed since (all empty
/// when the program came from no file).
void putProgramSource(const ProgramState& s, SummaryFields& fields);

}  // namespace vzr
