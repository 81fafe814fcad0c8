#pragma once

#include <vector>

#include "runlog/run_log_format.h"

namespace vzr::sim {

/// A run log played back as the crystal's frequency: the logged seconds keep
/// their spacing, the frequency runs in a straight line from one logged
/// second to the next, the first is held before the log begins (and during
/// a lead-in), the last after it ends. Whether the crystal oscillates steps
/// with the logged seconds: each second's flag holds until the next one.
class Replay {
 public:
  /// `points` as readRunLog gives them (at least one, elapsed increasing);
  /// `leadInSeconds` holds the first frequency that long before playing.
  Replay(std::vector<RunLogPoint> points, double leadInSeconds);

  /// The frequency `seconds` after the replay began, in Hz.
  double frequencyAt(double seconds) const;
  /// Whether the crystal oscillates `seconds` after the replay began: the
  /// flag of the last logged second at or before that moment (the first
  /// second's before the log begins).
  bool oscillatingAt(double seconds) const;
  /// Seconds from the replay's beginning to the log's last second.
  double lengthSeconds() const;

 private:
  std::vector<RunLogPoint> points_;
  double leadIn_;
};

}  // namespace vzr::sim
