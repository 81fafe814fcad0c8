#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>

#include "base/leading_number.h"

namespace vzr {

// Two ways to read a number from a text live in base/: the lenient leading
// number (base/leading_number.h: whatever stands at the start, 0 when
// nothing does) and the whole-text readers here, which refuse a text that
// is anything more than one number.

/// What a whole-text number may have around it, and its decimal mark.
struct NumberForm {
  std::string_view blanks;  ///< characters taken off both ends first
  bool plus = false;        ///< then one "+" at the start is taken off
  DecimalMark mark = DecimalMark::Point;
};

/// The number alone: a value of the additions' settings file (its line
/// already trimmed), a number on a command line.
inline constexpr NumberForm kBareNumber{};
/// A numeric field of a run log line: blanks around it and a "+" allowed.
inline constexpr NumberForm kCsvNumber{" ", true, DecimalMark::Point};
/// What the operator types into a box: blanks and tabs around it, a "+",
/// and "," as a decimal point as "." is.
inline constexpr NumberForm kTypedNumber{" \t", true, DecimalMark::PointOrComma};

/// The whole text as one finite double, or nullopt. With what `form` allows
/// taken off, the rest must be, whole, a number as std::from_chars reads
/// one: an optional "-", digits with at most one decimal mark, an optional
/// exponent (E or e, an optional sign, digits); no hexadecimal. Refused: an
/// empty text, anything left over, infinities and NaN, and a number beyond
/// the double range either way (one that would read as infinity or as 0:
/// "1e400", "1e-400"); subnormal numbers are read. Because the "+" is taken
/// off before the sign is read, "+-5" is -5 where a plus is allowed.
std::optional<double> wholeNumber(std::string_view text, NumberForm form = kBareNumber);

/// The whole text as one decimal integer of type T, or nullopt: nothing but
/// digits, with a leading "-" for a signed T only; no blanks, no "+". A
/// number beyond the range of T is refused; leading zeros are read ("080").
template <std::integral T>
std::optional<T> wholeInteger(std::string_view text) {
  T v{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return v;
}

}  // namespace vzr
