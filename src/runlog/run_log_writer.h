#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "window/observers.h"
#include "window/services.h"
#include "window/ui_relay.h"

namespace vzr {

/// Title of the notice that the run log files cannot be written.
inline constexpr std::string_view kRunLogFailedTitle = "ЖУРНАЛ ИЗМЕРЕНИЙ НЕ ЗАПИСЫВАЕТСЯ";
/// Start of that notice; the path and the reason follow, then kRunLogFailedEnd.
inline constexpr std::string_view kRunLogFailedText = "Журнал измерений не записывается: ";
/// End of that notice.
inline constexpr std::string_view kRunLogFailedEnd =
    ". Измерение продолжается; запись журнала возобновится, как только это станет возможно.";
/// The reason given when lines wait for the disk faster than it takes them.
inline constexpr std::string_view kRunLogBehind = "диск не успевает принимать строки";
/// Title of the notice that a run's file went away during the run.
inline constexpr std::string_view kRunLogLostTitle = "ФАЙЛ ЖУРНАЛА ИЗМЕРЕНИЙ ПРОПАЛ";
/// Start of that notice; the file's path follows, then kRunLogLostNewFile and
/// the new file's path when one was made, then kRunLogLostEnd.
inline constexpr std::string_view kRunLogLostText =
    "Файл журнала измерений пропал во время измерения (удалён или перенесён вместе с папкой): ";
/// Before the path of the file the run goes on in.
inline constexpr std::string_view kRunLogLostNewFile =
    ". Следующие секунды измерения пишутся в новый файл: ";
/// End of that notice.
inline constexpr std::string_view kRunLogLostEnd = ". Измерение продолжается.";

/// What belongs beside a run's file and must be there before the file (the
/// marker of the run summary): made on the writer's thread with the path the
/// run's file is about to be made at. False when its own name there is taken,
/// so that the writer takes the run's next free name instead.
using BesideRunFile = std::function<bool(const std::string& runFile)>;

/// Writes every second of every run to a CSV file of its own in a folder:
/// one file per run (start to stop), named by runLogFileName, never
/// replacing a file, each line on the disk (flushed and synced) before the
/// next is written. The files are written on a thread of the writer's own,
/// so the user-interface thread never waits for the disk. A folder that is
/// missing is made; when a file cannot be made or written the operator is
/// told once, by a notice that does not block, and the run goes on; the
/// writer tries again with every later second (in a new file when none could
/// be made), and tells again only after it had succeeded in between. A run
/// whose file is removed or moved away (with its folder or alone) goes on in
/// a new file under the folder's name, made again, and the operator is told.
/// What the writer's thread meets is told as soon as it meets it, through
/// the poster; without one, at the next event of a run.
class RunLogWriter : public RunObserver {
 public:
  /// Lines that may wait for the disk before further ones are dropped.
  static constexpr std::size_t kMaxWaiting = 3600;

  /// `folder`: where the files go; `clock` gives the local time zone of each
  /// line; `dialogs` tells the operator of failures. Both services are used
  /// on the user-interface thread only; `poster` may be none.
  RunLogWriter(std::string folder, Clock& clock, Dialogs& dialogs, UiPoster* poster = nullptr);
  /// Writes what is still waiting, for at most about two seconds; a disk that
  /// hangs longer is left to its own thread, which ends when it is done.
  ~RunLogWriter() override;
  RunLogWriter(const RunLogWriter&) = delete;
  RunLogWriter& operator=(const RunLogWriter&) = delete;

  void runStarted(const RunStartReport& start) override;
  void secondTaken(const RunSampleReport& sample) override;
  void runStopped(const RunStopReport& stop) override;

  /// Waits until every line handed over so far is written or has failed, and
  /// tells a failure the way a second of a run would. For tests and benchmarks.
  void flush();
  /// Waits as flush does, for at most `most`, and tells nothing; false when
  /// the writer's thread is still busy then (a disk that hangs).
  bool flushFor(std::chrono::milliseconds most);

  /// Tells what the writer's thread met and has not been told yet: a failure
  /// episode, a file that went away. On the user-interface thread.
  void tellFailure() { tellFailure(dialogs_); }
  /// The same through `to` (the exit tells in a box or on standard error).
  void tellFailure(Dialogs& to);

  /// Sets what is made beside each file of a run before that file: asked
  /// for at each start, on the user-interface thread, with the start; its
  /// job runs on the writer's thread before the run's file is made, and
  /// again whenever the run goes on in a new file. One companion; set before
  /// the first run.
  void setCompanion(std::function<BesideRunFile(const RunStartReport&)> companion) {
    companion_ = std::move(companion);
  }

  /// Runs `task` on the writer's thread once everything handed over before
  /// it is done, with the path of the file of the latest run started by
  /// then (empty when none could be made), also once that run has stopped.
  /// For the records that belong beside a run's file. Never dropped.
  void onWriterThread(std::function<void(const std::string& runFile)> task);

  /// What the writer has done so far.
  struct Stats {
    std::uint64_t linesWritten = 0;  ///< header lines included
    std::uint64_t bytesWritten = 0;
    std::uint64_t linesLost = 0;  ///< not written: failed or dropped
    /// The longest time from a second being handed over to its line being on the disk.
    std::chrono::nanoseconds longestDelay{0};
    std::string currentFile;  ///< path of the file of the run, empty when none is open
  };
  Stats stats() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  Clock& clock_;
  Dialogs& dialogs_;
  std::function<BesideRunFile(const RunStartReport&)> companion_;
  UiRelay relay_;
};

}  // namespace vzr
