/*
 * Turns the monitor's four-byte answers into a count, the count into a crystal frequency, and a
 * fall in frequency into a thickness and a rate. countForFrequency and frequencyAtThickness run
 * two of these steps backwards. The functions share no state, so the order of calls rests with the
 * caller.
 */
#include "link/frame.h"

#include <algorithm>
#include <cmath>

namespace vzr {

std::optional<Frame> decodeFrame(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kFrameBytes) return std::nullopt;
  Frame f;
  f.status = bytes[0];
  f.count = (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
  return f;
}

std::array<std::uint8_t, kFrameBytes> encodeFrame(const Frame& frame) {
  return {frame.status, static_cast<std::uint8_t>(frame.count >> 16),
          static_cast<std::uint8_t>(frame.count >> 8), static_cast<std::uint8_t>(frame.count)};
}

// The frequency falls as the count rises: count 0 gives about 9.378 MHz, kMaxCount about half
// that.
double frequencyFromCount(std::uint32_t count) {
  return 49996000.0 / (16777216.0 + static_cast<double>(count)) * 3147109.0;
}

std::uint32_t countForFrequency(double hz) {
  // Written as a negation so that NaN also ends here.
  if (!(hz > 0.0)) return kMaxCount;
  const double count = 49996000.0 * 3147109.0 / hz - 16777216.0;
  if (count <= 0.0) return 0;
  if (count >= static_cast<double>(kMaxCount)) return kMaxCount;
  return static_cast<std::uint32_t>(std::lround(count));
}

double thicknessFrom(const ThicknessInputs& in) {
  if (in.density == 0.0F) return 0.0;
  const double dfreq = in.freqRef - in.freq;
  const float g = in.kgf / 100.0F;
  const float quotient =
      (g * in.kcal) / in.density;  // single precision, as the monitor's makers do
  double t = (6000000.0 - in.freq) / 6000000.0;
  // Above 6 MHz t is negative, and pow of a negative base to 1.5 is NaN.
  if (t < 0.0) t = 0.0;
  const double thickness = dfreq * (static_cast<double>(quotient) + std::pow(t, 1.5));
  return std::isfinite(thickness) ? thickness : 0.0;
}

std::optional<double> frequencyAtThickness(const ThicknessInputs& in, double thicknessA) {
  if (!(in.density > 0.0F) || in.kgf < 0.0F || in.kcal < 0.0F || !(in.freqRef > 0.0) ||
      !std::isfinite(in.freqRef) || std::isnan(thicknessA))
    return std::nullopt;
  if (thicknessA <= 0.0) return in.freqRef;
  ThicknessInputs at = in;
  const auto thicknessAt = [&](double hz) {
    at.freq = hz;
    return thicknessFrom(at);
  };
  // Both factors of the thickness grow as the frequency falls below the
  // reference, so it is monotonic there and halving the interval finds it.
  if (thicknessAt(0.0) < thicknessA) return 0.0;
  double below = 0.0;         // the thickness is reached here
  double above = in.freqRef;  // and not yet here
  // A 6 MHz interval shrinks below 1e-4 Hz after 36 halvings; the limit of 64 ends the loop where
  // doubles lie too far apart to get there.
  for (int i = 0; i < 64 && above - below > 1e-4; ++i) {
    const double mid = (below + above) / 2.0;
    (thicknessAt(mid) >= thicknessA ? below : above) = mid;
  }
  return (below + above) / 2.0;
}

double rateFromHistory(double oldest, double newest, std::int64_t spanMs) {
  // Growth from 100 to 104 over 400 ms gives 10 Å/s; a span of 0 counts as 50 ms and gives 80.
  const double seconds = static_cast<double>(std::max(spanMs, kShortestRateSpanMs)) / 1000.0;
  double rate = (newest - oldest) / seconds;
  if (rate < 0.0) rate = 0.0;
  if (std::fabs(rate) > 1000.0) rate = 2.0;
  return rate;
}

}  // namespace vzr
