/*
 * Turns a run's frames into the figures of the time to go. The caller owns the sliding window that
 * noteRunThickness trims and meanRate reads; endpointFigures keeps no state and takes that mean
 * through EndpointInput.
 */
#include "endpoint/endpoint_figures.h"

#include <algorithm>

namespace vzr {

void noteRunThickness(std::deque<TimedThickness>& recent, const TimedThickness& frame) {
  const std::int64_t ms = frame.ms;
  recent.push_back(frame);
  // The newest frame always stays, and one exactly kMeanRateSpanMs older is still kept.
  while (recent.size() > 1 &&
         (recent.front().ms < ms - kMeanRateSpanMs || recent.size() > kMostMeanRateFrames))
    recent.pop_front();
}

std::optional<double> meanRate(const std::deque<TimedThickness>& recent) {
  if (recent.empty()) return std::nullopt;
  const std::int64_t span = recent.back().ms - recent.front().ms;
  if (span < kShortestMeanRateSpanMs) return std::nullopt;
  return (recent.back().thicknessA - recent.front().thicknessA) * 1000.0 /
         static_cast<double>(span);
}

EndpointFigures endpointFigures(const EndpointInput& in) {
  EndpointFigures f;
  if (!in.running || in.thresholdA <= 0) return f;
  const double toGo = std::max(0.0, in.thresholdA - in.thicknessA);
  f.toGoA = toGo;
  // 750 Å of 1000 at 2.5 Å/s gives 250 / 2.5 = 100 s.
  if (in.rateAps > 0.0) {
    f.secondsAtRate = toGo / in.rateAps;
    f.thicknessWhenShownA = in.thicknessA + in.rateAps * kReadingAgeMs / 1000.0;
  }
  if (in.meanRateAps && *in.meanRateAps > 0.0) f.secondsAtMeanRate = toGo / *in.meanRateAps;
  return f;
}

}  // namespace vzr
