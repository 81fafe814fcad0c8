/*
 * Turns replay time into log time and looks up the logged points around it, interpolating the
 * frequency but stepping the oscillation flag. The binary searches need the points sorted by
 * elapsed time.
 */
#include "sim/replay.h"

#include <algorithm>

namespace vzr::sim {

Replay::Replay(std::vector<RunLogPoint> points, double leadInSeconds)
    : points_(std::move(points)), leadIn_(std::max(0.0, leadInSeconds)) {
  // Keeps front() and back() valid for an empty log.
  if (points_.empty()) points_.push_back({0.0, 6000000.0, true});
}

double Replay::frequencyAt(double seconds) const {
  // With a first point at 10 s and a lead-in of 5 s, replay second 8 is log second 13.
  const double t = points_.front().elapsedSeconds + (seconds - leadIn_);
  if (t <= points_.front().elapsedSeconds) return points_.front().frequencyHz;
  if (t >= points_.back().elapsedSeconds) return points_.back().frequencyHz;
  const auto after =
      std::upper_bound(points_.begin(), points_.end(), t,
                       [](double v, const RunLogPoint& p) { return v < p.elapsedSeconds; });
  // The early returns leave a point on both sides, and b lies strictly after t, so the division
  // below cannot be by zero.
  const RunLogPoint& b = *after;
  const RunLogPoint& a = *std::prev(after);
  const double f = (t - a.elapsedSeconds) / (b.elapsedSeconds - a.elapsedSeconds);
  return a.frequencyHz + f * (b.frequencyHz - a.frequencyHz);
}

bool Replay::oscillatingAt(double seconds) const {
  const double t = points_.front().elapsedSeconds + (seconds - leadIn_);
  const auto after =
      std::upper_bound(points_.begin(), points_.end(), t,
                       [](double v, const RunLogPoint& p) { return v < p.elapsedSeconds; });
  return after == points_.begin() ? points_.front().oscillating : std::prev(after)->oscillating;
}

double Replay::lengthSeconds() const {
  return leadIn_ + points_.back().elapsedSeconds - points_.front().elapsedSeconds;
}

}  // namespace vzr::sim
