#pragma once

#include <cstdint>

namespace vzr {

/// 16-bit flags as the program stores them: true is -1, false is 0.
using Flag = std::int16_t;
inline constexpr Flag kTrue = -1;
inline constexpr Flag kFalse = 0;

/// The stored form of a condition.
constexpr Flag toFlag(bool b) {
  return b ? kTrue : kFalse;
}

}  // namespace vzr
