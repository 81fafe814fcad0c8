#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sim/crystal.h"
#include "sim/replay.h"

namespace vzr::sim {

/// How the simulated monitor behaves: its crystal, its line and its faults.
/// The fault switches are where the monitor starts; PtyMonitor's setters
/// change them while it serves.
struct MonitorOptions {
  CrystalSettings crystal;
  /// When set, the frequency follows this run log instead of the crystal
  /// model, from the moment the monitor is created, and so does the
  /// oscillation bit where the log has its column (`stopped` still clears it).
  std::shared_ptr<const Replay> replay;
  /// The crystal does not oscillate: the oscillation bit is clear, the count
  /// is still reported.
  bool stopped = false;
  /// Requests are received but never answered.
  bool silent = false;
  /// Each answer's frequency is off by a uniform random amount in ±noiseHz.
  double noiseHz = 0.0;
  /// Share of answers (0..1) replaced by 1 to 8 random bytes.
  double garbageFraction = 0.0;
  /// Share of answers (0..1) cut to their first 2 or 3 bytes.
  double shortFrameFraction = 0.0;
  /// Share of answers (0..1) sent as a burst of 2 to 20 frames at once, each
  /// a reading of its own, as a monitor that has queued its answers.
  double burstFraction = 0.0;
  /// When above zero, the monitor hangs up this long after it was created.
  std::chrono::milliseconds hangUpAfter{0};
  /// When above zero, the monitor attaches a new line this long after a timed
  /// hang-up; otherwise it stays hung up.
  std::chrono::milliseconds reattachAfter{0};
  /// When not empty, a symbolic link at this path always points at the
  /// current line, so the program can open one path across hang-ups.
  std::string link;
  /// Seed of the random faults and noise; drawn from the system when empty.
  std::optional<std::uint64_t> seed;
  /// Line speed whose byte time (10 bits a byte) holds each answer back, as
  /// the wire does; 0 answers at once.
  double baud = 19200.0;
  /// The seconds of deposition the crystal (or the replayed log) has reached
  /// when a request comes, called on the serving thread; none: the time since
  /// the monitor was created. For tests that set the time themselves.
  std::function<double()> depositionSeconds;
};

}  // namespace vzr::sim
