#pragma once

#include <cstdint>
#include <vector>

#include "link/frame.h"

namespace vzr::test {

/// The frame a monitor sends for a frequency: the count nearest to it, with
/// the oscillation bit set unless `oscillating` is false.
inline std::vector<std::uint8_t> frameAt(double hz, bool oscillating = true) {
  const auto frame = encodeFrame(
      {static_cast<std::uint8_t>(oscillating ? kGenerationBit : 0), countForFrequency(hz)});
  return {frame.begin(), frame.end()};
}

}  // namespace vzr::test
