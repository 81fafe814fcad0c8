#pragma once

#include <cstdint>
#include <optional>

namespace vzr {

/// Rounds to the nearest integer, halves to the even neighbour (250.5 -> 250,
/// 251.5 -> 252). Empty when the result does not fit 16 bits or x is not finite.
std::optional<std::int16_t> roundHalfEvenInt16(double x);
/// As roundHalfEvenInt16 for a 32-bit result.
std::optional<std::int32_t> roundHalfEvenInt32(double x);
/// Rounds to the nearest single-precision value. Empty when x is not finite
/// or lies beyond the largest single (about 3.4E+38) in magnitude.
std::optional<float> roundToSingle(double x);
/// v * percent / 100 rounded to the nearest integer, halves to the even
/// neighbour, computed exactly from v and the stored float (no intermediate
/// rounding can turn a value next to a half into a half). Empty when the
/// result does not fit 16 bits or percent is not finite.
std::optional<std::int16_t> roundHalfEvenPercentInt16(std::int32_t v, float percent);
/// Rounds to the nearest integer, halves to even, saturating at the 32-bit
/// range; a non-number gives 0. For values that must always be stored.
std::int32_t roundHalfEvenSaturated(double x);

}  // namespace vzr
