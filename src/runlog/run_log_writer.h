#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "window/observers.h"
#include "window/services.h"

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

/// Writes every second of every run to a CSV file of its own in a folder:
/// one file per run (start to stop), named by runLogFileName, never
/// replacing a file, each line on the disk (flushed and synced) before the
/// next is written. The files are written on a thread of the writer's own,
/// so the user-interface thread never waits for the disk. A folder that is
/// missing is made; when a file cannot be made or written the operator is
/// told once, by a notice that does not block, and the run goes on; the
/// writer tries again with every later second (in a new file when none could
/// be made), and tells again only after it had succeeded in between.
class RunLogWriter : public RunObserver {
 public:
  /// Lines that may wait for the disk before further ones are dropped.
  static constexpr std::size_t kMaxWaiting = 3600;

  /// `folder`: where the files go; `clock` gives the local time zone of each
  /// line; `dialogs` tells the operator of failures. Both services are used
  /// on the user-interface thread only.
  RunLogWriter(std::string folder, Clock& clock, Dialogs& dialogs);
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
  /// As flush, for at most `most`; false when the writer's thread is still
  /// busy then (a disk that hangs).
  bool flushFor(std::chrono::milliseconds most);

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
  void tellFailure();
  std::shared_ptr<Shared> shared_;
  Clock& clock_;
  Dialogs& dialogs_;
  bool told_ = false;
};

}  // namespace vzr
