/*
 * Turns numbers into text that does not depend on the locale, since std::to_chars, which formats
 * the floating-point values here, ignores it. Each floating-point function formats into a fixed
 * stack buffer and then mends what to_chars leaves: letter case, leading zeros or the sign of a
 * zero. Non-finite input becomes a zero in patternText and floorText, while singleText and
 * doubleText spell it out in capitals.
 */
#include "base/number_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace vzr {
namespace {

template <typename T>
std::string generalText(T v, int digits) {
  if (v == 0) return "0";  // also turns -0 into "0"
  std::array<char, 64> buf{};
  const auto res =
      std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::general, digits);
  std::string s(buf.data(), res.ptr);
  for (char& c : s) {
    if (c == 'e') c = 'E';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');  // inf, nan
  }
  return s;
}

}  // namespace

std::string integerText(std::int64_t v) {
  return std::to_string(v);
}

std::string singleText(float v) {
  return generalText(v, 7);
}

std::string doubleText(double v) {
  return generalText(v, 15);
}

// The zeros go in before the sign, so the sign does not count toward minIntDigits: -3.456 with 4
// and 2 gives "3.46", then "0003.46", then "-0003.46".
std::string patternText(double v, int minIntDigits, int decimals) {
  if (!std::isfinite(v)) v = 0.0;
  std::array<char, 400> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v),
                                 std::chars_format::fixed, decimals);
  std::string digits(buf.data(), res.ptr);
  const auto point = digits.find('.');
  const auto intLen = static_cast<int>(point == std::string::npos ? digits.size() : point);
  if (intLen < minIntDigits) digits.insert(0, static_cast<std::size_t>(minIntDigits - intLen), '0');
  // A value that rounds to zero is shown without a sign.
  const bool allZero = digits.find_first_not_of("0.") == std::string::npos;
  return (std::signbit(v) && !allZero) ? "-" + digits : digits;
}

std::string floorText(double v) {
  if (!std::isfinite(v)) return "0";
  std::array<char, 400> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::floor(v),
                                 std::chars_format::fixed, 0);
  std::string s(buf.data(), res.ptr);
  // floor keeps the sign of -0.0, which to_chars writes as "-0".
  return s == "-0" ? "0" : s;
}

std::string minutesSecondsText(std::int64_t seconds) {
  const std::int64_t s = seconds < 0 ? 0 : seconds;
  // Takes 0 to 99; the remainders by 60 below stay within 0 to 59.
  const auto two = [](std::int64_t v) {
    return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
  };
  return two(s / 60 % 60) + ":" + two(s % 60);
}

}  // namespace vzr
