#pragma once

#include <cstdint>
#include <span>

namespace vzr {

/// The levels of a stretch of the thickness log as yThick gives them, cast to
/// float: out[k] of log[k], NaN where yThick gives none (all of them when thr
/// is 0). The same operations in the same order, so the very same values.
/// `out` holds at least as many as `log`.
void thicknessLevels(std::span<const std::int32_t> log, int thr, int scaleThick,
                     std::span<float> out);

/// The levels of a stretch of the rate log as yRate gives them, cast to
/// float, NaN where yRate gives none (all of them when rateScale is 0).
/// `out` holds at least as many as `log`.
void rateLevels(std::span<const float> log, double rateScale, int scaleRate, std::span<float> out);

/// x of samples first, first + 1, ... as xOf gives them, cast to float, one
/// for each place of `out`.
void sampleXs(int first, int scaleTime, std::span<float> out);

}  // namespace vzr
