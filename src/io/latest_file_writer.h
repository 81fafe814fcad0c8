#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vzr {

/// Keeps one file holding the newest bytes handed over, each write through
/// writeFileAtomically (a kill during a write leaves the former file whole),
/// on a thread of its own, so that the user-interface thread never waits for
/// the disk. Of the bytes handed over while a write goes on only the newest
/// are written next. A failure starts an episode that a later success ends;
/// the reason of an episode is kept until takeUntold takes it, once, so that
/// the owner tells it once. The files that carry the program's state from
/// one start to the next (the crystal's history, the run state) use it.
class LatestFileWriter {
 public:
  /// `path`: the file (UTF-8). `onUntold`, when given, is called on the
  /// writer's thread each time a failure episode begins (a reason for
  /// takeUntold is there), so that the owner can tell it at once.
  explicit LatestFileWriter(std::string path, std::function<void()> onUntold = {});
  /// Writes what is still waiting, for at most about two seconds; a disk
  /// that hangs longer is left to the thread, which ends when it is done.
  ~LatestFileWriter();
  LatestFileWriter(const LatestFileWriter&) = delete;
  LatestFileWriter& operator=(const LatestFileWriter&) = delete;

  /// Hands `bytes` over to be written; returns at once.
  void save(std::string bytes);
  /// The reason of a failure episode not taken yet (path and reason, as
  /// writeFileAtomically words them), and none after that until a write has
  /// succeeded and another has failed.
  std::optional<std::string> takeUntold();
  /// Waits until everything handed over is written or has failed.
  void wait();
  /// As wait, for at most about two seconds: for the exit, after which the
  /// process may end at once (a signal).
  void settle();

  const std::string& path() const { return path_; }

  /// What the writer has done so far.
  struct Stats {
    std::uint64_t written = 0;
    std::uint64_t failed = 0;
    std::chrono::nanoseconds longestWrite{0};  ///< the longest write, on the writer's thread
  };
  Stats stats() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  const std::string path_;
};

}  // namespace vzr
