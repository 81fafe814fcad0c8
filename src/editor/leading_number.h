#pragma once

#include <string_view>

namespace vzr {

/// The number at the start of an operator's text, read leniently: blanks, tabs
/// and line feeds are skipped wherever they stand; then an optional sign,
/// digits with at most one "." and an optional exponent (E or e, optional sign,
/// digits) are read up to the first character that does not fit, and the rest
/// is ignored. A text without a leading number gives 0, "," ends the number.
/// Whatever the locale, "." is the decimal point. A number beyond double range
/// gives plus or minus infinity, one too small to represent gives 0.
double leadingNumber(std::string_view text);

/// The characters the leading-number rule skips wherever they stand: blank,
/// tab and line feed.
constexpr bool skippedInNumber(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n';
}
/// A decimal digit of the leading-number rule.
constexpr bool numberDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

}  // namespace vzr
