#include "base/leading_number.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace vzr {
namespace {

// Reads the text with the skipped characters taken out, one character at a time.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) { skip(); }
  bool atEnd() const { return pos_ >= text_.size(); }
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }
  std::size_t pos() const { return pos_; }
  void next() {
    ++pos_;
    skip();
  }

 private:
  void skip() {
    while (pos_ < text_.size() && skippedInNumber(text_[pos_])) ++pos_;
  }
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

double leadingNumber(std::string_view text, DecimalMark mark) {
  Reader in(text);
  bool negative = false;
  if (in.peek() == '+' || in.peek() == '-') {
    negative = in.peek() == '-';
    in.next();
  }

  // The mantissa is read without its sign, as from_chars wants it; the
  // place of its first significant digit tells overflow from underflow.
  const std::size_t begin = in.pos();
  bool point = false;
  int digits = 0;
  long long intDigits = 0;      // integer digits after any leading zeros
  long long fractionZeros = 0;  // zeros after the point before the first other digit
  bool significant = false;
  for (;; in.next()) {
    const char ch = in.peek();
    if (numberDigit(ch)) {
      ++digits;
      if (ch != '0') significant = true;
      if (!point && significant) ++intDigits;
      if (point && !significant) ++fractionZeros;
    } else if (!point && (ch == '.' || (ch == ',' && mark == DecimalMark::PointOrComma))) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return 0.0;
  std::size_t end = in.pos();
  const long long magnitude = intDigits > 0 ? intDigits - 1 : -(fractionZeros + 1);

  // The exponent is taken only when at least one digit follows the E and its sign.
  long long exponent = 0;
  if (in.peek() == 'E' || in.peek() == 'e') {
    bool minus = false;
    Reader look = in;
    look.next();
    if (look.peek() == '+' || look.peek() == '-') {
      minus = look.peek() == '-';
      look.next();
    }
    bool any = false;
    for (; numberDigit(look.peek()); look.next()) {
      any = true;
      // Beyond this every exponent means the same: overflow or underflow.
      if (exponent < 100000) exponent = exponent * 10 + (look.peek() - '0');
    }
    if (any) {
      if (minus) exponent = -exponent;
      end = look.pos();
    } else {
      exponent = 0;
    }
  }

  // What was read stands in the text as from_chars wants it unless it holds
  // characters to skip or a comma for the point; only then is it copied out
  // without them (a library load reads thousands of fields).
  const std::string_view span = text.substr(begin, end - begin);
  std::string copy;
  if (span.find_first_of(" \t\n,") != std::string_view::npos) {
    for (const char ch : span)
      if (!skippedInNumber(ch)) copy += ch == ',' ? '.' : ch;
  }
  const std::string_view read = copy.empty() ? span : copy;
  double value = 0.0;
  const auto res = std::from_chars(read.data(), read.data() + read.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (res.ec != std::errc{}) {
    value = 0.0;
  }
  return negative ? -value : value;
}

}  // namespace vzr
