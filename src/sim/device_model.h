#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "sim/crystal.h"
#include "sim/monitor_options.h"
#include "sim/replay.h"

namespace vzr::sim {

/// What the simulated device answers a request with: a frame of its crystal
/// (or of the run log it replays), as the fault switches of MonitorOptions
/// change it. The switches may be set from any thread; answer() is called
/// from one thread at a time.
class DeviceModel {
 public:
  /// The crystal, the replay, the switches as they start and the seed of
  /// `options`.
  explicit DeviceModel(const MonitorOptions& options);

  /// Switches of MonitorOptions, effective from the next answer.
  void setStopped(bool on) { stopped_.store(on); }
  void setSilent(bool on) { silent_.store(on); }
  void setNoiseHz(double hz) { noiseHz_.store(hz); }
  void setGarbageFraction(double fraction) { garbageFraction_.store(fraction); }
  void setShortFrameFraction(double fraction) { shortFrameFraction_.store(fraction); }
  void setBurstFraction(double fraction) { burstFraction_.store(fraction); }

  /// Requests go unanswered.
  bool silent() const { return silent_.load(); }

  /// The bytes answering a request `seconds` after deposition began: the
  /// frame of that moment (status with the oscillation bit unless stopped or
  /// the replayed log says so, then the count of the frequency plus noise),
  /// replaced by 1 to 8 random bytes for the garbage share, cut to 2 or 3
  /// bytes for the short-frame share, or followed by 1 to 19 further frames
  /// (each a reading of its own) for the burst share.
  std::vector<std::uint8_t> answer(double seconds);

 private:
  const CrystalSettings crystal_;
  const std::shared_ptr<const Replay> replay_;
  std::atomic<bool> stopped_;
  std::atomic<bool> silent_;
  std::atomic<double> noiseHz_;
  std::atomic<double> garbageFraction_;
  std::atomic<double> shortFrameFraction_;
  std::atomic<double> burstFraction_;
  std::mt19937_64 random_;
};

}  // namespace vzr::sim
