#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "io/latest_file_writer.h"
#include "resume/run_state_format.h"
#include "state/program_state.h"
#include "window/observers.h"
#include "window/services.h"
#include "window/ui_relay.h"

namespace vzr {

/// Name of the run-state file in the data folder (runStateText).
inline constexpr std::string_view kRunStateFileName = "run-state.txt";

/// Full path of the run-state file in `dataDir`.
std::string runStatePath(const std::string& dataDir);

/// Seconds of run time between two writes of the state during a run: a
/// crash without a run log loses at most this much of the layer's thickness.
inline constexpr int kRunStateEverySeconds = 10;

/// The run state in the data folder as the program starts with it.
struct RunStateRead {
  std::optional<RunState> state;       ///< none when missing or not taken
  std::optional<std::string> problem;  ///< why the file could not be taken
};

/// Reads the run-state file in `dataDir`. A missing file (the first start)
/// is no state and no problem; one that cannot be read, is damaged or is no
/// run-state file is no state and its problem (the path, then why).
RunStateRead readRunState(const std::string& dataDir);

/// What the operator is told at the start when the file was there but could
/// not be taken (`problem`, from readRunState).
std::string runStateProblemText(const std::string& problem);

/// Title of the notice that the run state cannot be written.
inline constexpr std::string_view kRunStateFailedTitle = "СОСТОЯНИЕ ПРОГРАММЫ НЕ ЗАПИСЫВАЕТСЯ";
/// Start of that notice; the path and the reason follow, then kRunStateFailedEnd.
inline constexpr std::string_view kRunStateFailedText =
    "Состояние программы слоёв не записывается: ";
/// End of that notice.
inline constexpr std::string_view kRunStateFailedEnd =
    ". Измерение продолжается; запись повторяется каждые 10 секунд измерения, при «Поехали» и "
    "«Stop». После сбоя слой можно будет продолжить только с последней записанной толщины.";

/// Keeps the run-state file (runStateText of the program as it stands)
/// through a LatestFileWriter: at every start and stop of a run, every
/// kRunStateEverySeconds of run time in between, and whenever save() is
/// called (the exit, the answer to the offer at start-up). During a run the
/// file names the run and holds the running layer's thickness now, so that
/// a start after a crash can go on from it. A write that fails is told
/// once, by a notice that does not block, as soon as the writer's thread
/// meets it (through `poster`); told again only after a write succeeded in
/// between. The run goes on either way.
class RunStateKeeper : public RunObserver, public FrameObserver {
 public:
  /// `path`: the file; `state`: read on the user-interface thread at each
  /// write; `dialogs`: tells failures there; `poster`: none tells them only
  /// at the keeper's next event.
  RunStateKeeper(std::string path, const ProgramState& state, Dialogs& dialogs,
                 UiPoster* poster = nullptr);

  void runStarted(const RunStartReport& start) override;
  void secondTaken(const RunSampleReport& sample) override;
  void runStopped(const RunStopReport& stop) override;
  void frameDecoded(const FrameReport&) override { tellFailure(); }

  /// Hands the state as it stands over to be written; returns at once.
  void save();
  /// Tells a failure that has not been told yet. On the user-interface thread.
  void tellFailure() { tellFailure(dialogs_); }
  /// The same through `to` (the exit tells in a box or on standard error).
  void tellFailure(Dialogs& to);
  /// Waits until everything handed over is written or has failed, then
  /// tells a failure. For tests.
  void flush();
  /// As flush for at most about two seconds, telling nothing: for the exit.
  void settle() { writer_.settle(); }

  const std::string& path() const { return writer_.path(); }
  LatestFileWriter::Stats stats() const { return writer_.stats(); }

 private:
  const ProgramState& state_;
  Dialogs& dialogs_;
  // Before the writer whose thread wakes it, so that it goes after it.
  UiRelay relay_;
  LatestFileWriter writer_;
  std::optional<CutRun> run_;
  // The run time (T_ELAPSED, whole seconds) of the run's last write.
  std::int64_t savedAtSeconds_ = 0;
};

}  // namespace vzr
