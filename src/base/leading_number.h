#pragma once

#include <string_view>

namespace vzr {

/// Which characters stand for the decimal point.
enum class DecimalMark {
  Point,         ///< "." only, and "," ends the number: fields of a file
  PointOrComma,  ///< "." or ",": what the operator types ("1,8" is 1.8)
};

/// The number at the start of a text, read leniently: blanks, tabs and line
/// feeds are skipped wherever they stand; then an optional sign, digits with
/// at most one decimal mark and an optional exponent (E or e, optional sign,
/// digits) are read up to the first character that does not fit, and the rest
/// is ignored: a second mark of either kind ends the number ("1,5.3" and
/// "1.5,3" are 1.5). A text without a leading number gives 0. Whatever the
/// locale, the marks are those `mark` names. A number beyond double range
/// gives plus or minus infinity, one too small to represent gives 0.
double leadingNumber(std::string_view text, DecimalMark mark);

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
