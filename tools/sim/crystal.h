#pragma once

#include <cstdint>

namespace vzr::sim {

/// The count a monitor reports for a crystal frequency, the inverse of the
/// program's frequency formula, rounded to the nearest count and held to the
/// 24-bit range.
std::uint32_t countForFrequency(double hz);

}  // namespace vzr::sim
