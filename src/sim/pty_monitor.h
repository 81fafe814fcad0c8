#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"
#include "sim/device_model.h"
#include "sim/monitor_options.h"
#include "sim/pty_link.h"
#include "sim/request_parser.h"

namespace vzr::sim {

/// The simulated monitor on a pseudo-terminal: the program opens the slave
/// side as its serial port; the monitor answers each request 0x0F 0x01 with a
/// four-byte frame (status with the oscillation bit 0x04, 24-bit big-endian
/// count) from a crystal that has been depositing since the monitor was
/// created. All public methods are safe to call from any thread.
class PtyMonitor {
 public:
  using Clock = std::chrono::steady_clock;
  /// Request times kept for cadence measurements (about seven minutes of polls).
  static constexpr std::size_t kRequestTimesKept = 4096;

  /// Opens the first line and, when asked, points the link at it. Fails when
  /// no pseudo-terminal can be made or the link path holds something that is
  /// not a symbolic link.
  static Result<std::unique_ptr<PtyMonitor>> create(const MonitorOptions& options);
  /// Stops serving, closes the line and removes the link.
  ~PtyMonitor();
  PtyMonitor(const PtyMonitor&) = delete;
  PtyMonitor& operator=(const PtyMonitor&) = delete;

  /// The path the program should open: the link when one is set, otherwise the
  /// current slave (empty while hung up).
  std::string devicePath() const;
  /// The slave device of the current line; empty while hung up.
  std::string slavePath() const;

  /// Serves on the calling thread until `stop` is set, noticing it within
  /// about 20 ms. Returns at once when the monitor is already being served.
  void run(std::atomic<bool>& stop);
  /// Serves on a thread of the monitor's own; does nothing when it already does.
  void start();
  /// Stops and joins the thread of start(); does nothing when there is none.
  void stop();

  /// Switches of MonitorOptions, effective from the next request.
  void setStopped(bool on);
  void setSilent(bool on);
  void setNoiseHz(double hz);
  void setGarbageFraction(double fraction);
  void setShortFrameFraction(double fraction);
  void setBurstFraction(double fraction);

  /// Called on the serving thread with the bytes of every write to the line,
  /// as far as they were written, just after the write (for tests that
  /// compare what the program shows with what the line carried).
  void setWriteObserver(std::function<void(std::span<const std::uint8_t>)> observer);

  /// Closes the line: the slave device vanishes, the program's reads end, the
  /// link is removed and unanswered requests are forgotten. No-op when hung up.
  void hangUp();
  /// After a hang-up, makes a new line and points the link at it; no-op while
  /// a line is attached. Fails when no pseudo-terminal can be made.
  Status reattach();
  /// True while no line is attached.
  bool hungUp() const;

  /// Requests answered with any bytes (frames, short frames, garbage).
  std::uint64_t answered() const { return answered_.load(); }
  /// Complete requests received, answered or not.
  std::uint64_t requests() const { return requests_.load(); }
  /// When the last requests (at most kRequestTimesKept) were received, oldest first.
  std::vector<Clock::time_point> requestTimes() const;
  /// Seconds of deposition so far (since the monitor was created, or as
  /// MonitorOptions::depositionSeconds gives them).
  double elapsedSeconds() const;

 private:
  struct Pending {
    Clock::time_point due;
    std::vector<std::uint8_t> bytes;
  };

  explicit PtyMonitor(const MonitorOptions& options);
  Status attachLocked();
  void hangUpLocked();
  void timedFaultsLocked(Clock::time_point now);
  void takeRequestLocked(Clock::time_point now);
  void writeDueLocked(Clock::time_point now);

  const MonitorOptions options_;
  const Clock::time_point created_;
  DeviceModel device_;  // answer() under mutex_
  std::atomic<std::uint64_t> answered_{0};
  std::atomic<std::uint64_t> requests_{0};
  std::atomic<bool> serving_{false};

  mutable std::mutex mutex_;
  PtyLink line_;
  bool timedHangUpDone_ = false;
  std::optional<Clock::time_point> reattachAt_;
  RequestParser parser_;
  std::deque<Pending> pending_;
  Clock::time_point lineFreeAt_{};
  std::deque<Clock::time_point> requestTimes_;
  std::function<void(std::span<const std::uint8_t>)> writeObserver_;

  std::mutex threadMutex_;  // guards thread_ against start() and stop() racing
  std::atomic<bool> threadStop_{false};
  std::thread thread_;
};

}  // namespace vzr::sim
