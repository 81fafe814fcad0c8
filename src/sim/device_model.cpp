/*
 * Makes the bytes of one answer and works the faults into them, each by a random draw against its
 * share. A garbage answer is settled first; otherwise a frame is encoded and then cut, extended or
 * left whole. The silent switch is not looked at while answering, so the caller has to ask
 * silent() itself.
 */
#include "sim/device_model.h"

#include "link/frame.h"

namespace vzr::sim {

DeviceModel::DeviceModel(const MonitorOptions& options)
    : crystal_(options.crystal),
      replay_(options.replay),
      stopped_(options.stopped),
      silent_(options.silent),
      noiseHz_(options.noiseHz),
      garbageFraction_(options.garbageFraction),
      shortFrameFraction_(options.shortFrameFraction),
      burstFraction_(options.burstFraction),
      random_(options.seed ? *options.seed : std::random_device{}()) {}

std::vector<std::uint8_t> DeviceModel::answer(double seconds) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> byte(0, 255);
  // The draw is from 0 up to but not including 1, so a share of 0 never hits and 1 always does.
  // The later shares apply to what is left: garbage 0.5 and short frames 0.5 cut about a quarter
  // of all answers.
  if (unit(random_) < garbageFraction_.load()) {
    std::vector<std::uint8_t> junk(std::uniform_int_distribution<std::size_t>(1, 8)(random_));
    for (auto& b : junk) b = static_cast<std::uint8_t>(byte(random_));
    return junk;
  }
  const auto reading = [&] {
    double hz = replay_ ? replay_->frequencyAt(seconds) : frequencyAfter(crystal_, seconds);
    if (const double noise = noiseHz_.load(); noise > 0.0) {
      hz += std::uniform_real_distribution<double>(-noise, noise)(random_);
    }
    const bool oscillating = !stopped_.load() && (!replay_ || replay_->oscillatingAt(seconds));
    const auto bytes = encodeFrame(
        {static_cast<std::uint8_t>(oscillating ? kGenerationBit : 0), countForFrequency(hz)});
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  };
  std::vector<std::uint8_t> frame = reading();
  if (unit(random_) < shortFrameFraction_.load()) {
    frame.resize(std::uniform_int_distribution<std::size_t>(2, 3)(random_));
  } else if (const double burst = burstFraction_.load(); burst > 0.0 && unit(random_) < burst) {
    const std::size_t frames = std::uniform_int_distribution<std::size_t>(2, 20)(random_);
    // Starts at 1 because frame already holds the first reading: a burst of 20 adds 19.
    for (std::size_t i = 1; i < frames; ++i) {
      const auto more = reading();
      frame.insert(frame.end(), more.begin(), more.end());
    }
  }
  return frame;
}

}  // namespace vzr::sim
