/*
 * Converts a frequency to a count that falls as the frequency rises.
 */
#include "sim/crystal.h"

#include <cmath>

#include "link/frame.h"

namespace vzr::sim {

std::uint32_t countForFrequency(double hz) {
  // Negated so that NaN also returns here instead of reaching lround.
  if (!(hz > 0.0)) return kMaxCount;
  const double count = 49996000.0 * 3147109.0 / hz - 16777216.0;
  if (count <= 0.0) return 0;
  if (count >= static_cast<double>(kMaxCount)) return kMaxCount;
  return static_cast<std::uint32_t>(std::lround(count));
}

}  // namespace vzr::sim
