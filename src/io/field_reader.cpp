/*
 * Walks a view of bytes with one cursor, cutting it into fields that become numbers or text. A
 * read skips leading blanks and breaks, notes where the field begins, takes the field with its
 * separator and only then judges the content, so a failed conversion leaves the cursor past the
 * bad field. Numbers pass a grammar check before from_chars sees them, and integers are rounded
 * from a double. The storing helpers at the end use the noted start to name the line of a failure,
 * so they ask for it before another read moves it.
 */
#include "io/field_reader.h"

#include <charconv>
#include <optional>
#include <system_error>
#include <utility>

#include "base/rounding.h"
#include "io/cp1251.h"
#include "io/field_error.h"

namespace vzr {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
bool isBreak(char c) {
  return c == '\r' || c == '\n';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// A number text checked against the field grammar, rewritten for from_chars
// (which takes no '+' and only 'e'), with the rough decimal order of its
// leading digit so that an out-of-range result can be told apart as an
// overflow (order > 0) or an underflow.
struct NumberText {
  std::string chars;
  long order = 0;
};

// The order counts the digits before the point from the first nonzero one, or goes down by one for
// each zero right after the point: 123 gives 3, 0.05 gives -1. The exponent is added last, so
// 1E400 ends at 401 and 1E-400 at -399.
std::optional<NumberText> scanNumber(std::string_view s) {
  NumberText n;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') n.chars += '-';
    ++i;
  }
  std::size_t digits = 0;
  bool significant = false;
  for (; i < s.size() && isDigit(s[i]); ++i, ++digits) {
    n.chars += s[i];
    if (s[i] != '0') significant = true;
    // Saturates: the order only needs its sign and a rough size.
    if (significant && n.order < 100000) ++n.order;
  }
  if (i < s.size() && s[i] == '.') {
    n.chars += '.';
    for (++i; i < s.size() && isDigit(s[i]); ++i, ++digits) {
      n.chars += s[i];
      if (s[i] != '0') significant = true;
      if (!significant && n.order > -100000) --n.order;
    }
  }
  // A lone sign, a lone point and an empty field (two commas in a row) end here.
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    n.chars += 'e';
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      negative = s[i] == '-';
      if (negative) n.chars += '-';
      ++i;
    }
    long exponent = 0;
    std::size_t expDigits = 0;
    for (; i < s.size() && isDigit(s[i]); ++i, ++expDigits) {
      n.chars += s[i];
      // The cap keeps the exponent below 1000000, so no run of digits can overflow a long.
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (expDigits == 0) return std::nullopt;
    n.order += negative ? -exponent : exponent;
  }
  if (i != s.size()) return std::nullopt;
  return n;
}

template <typename T>
Result<T> parseReal(std::string_view field) {
  // from_chars alone would accept "inf" and "nan"; the scan lets neither through.
  const auto n = scanNumber(field);
  if (!n) return fieldFailure(FieldErrorKind::TypeMismatch);
  T v{};
  const char* first = n->chars.data();
  const char* last = first + n->chars.size();
  const auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    if (n->order > 0) return fieldFailure(FieldErrorKind::Overflow);
    // An underflow keeps its sign: -1E-400 gives negative zero.
    return n->chars.front() == '-' ? -T{0} : T{0};
  }
  if (ec != std::errc{} || ptr != last) return fieldFailure(FieldErrorKind::TypeMismatch);
  return v;
}

}  // namespace

bool FieldReader::skipToField() {
  while (pos_ < data_.size() && (isBlank(data_[pos_]) || isBreak(data_[pos_]))) ++pos_;
  // Set at the end of the data too, so that fieldLine can place an EndOfFile failure.
  fieldStart_ = pos_;
  return pos_ < data_.size();
}

// Takes one separator at most: in "a,,b" the second comma is left to end an empty field.
void FieldReader::consumeSeparator() {
  if (pos_ >= data_.size()) return;
  const char c = data_[pos_];
  if (c == ',' || c == '\n') {
    ++pos_;
  } else if (c == '\r') {
    ++pos_;
    if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
  }
}

void FieldReader::dropRestOfField() {
  while (pos_ < data_.size() && data_[pos_] != ',' && !isBreak(data_[pos_])) ++pos_;
  consumeSeparator();
}

// Expects pos_ on the opening quote. A doubled quote is no escape: "a""b" gives a, and the rest is
// dropped.
std::string_view FieldReader::quoted() {
  const std::size_t start = pos_ + 1;
  const std::size_t close = data_.find('"', start);
  if (close == std::string_view::npos) {
    pos_ = data_.size();
    return data_.substr(start);
  }
  pos_ = close + 1;
  dropRestOfField();
  return data_.substr(start, close - start);
}

std::string_view FieldReader::unquotedText() {
  const std::size_t start = pos_;
  while (pos_ < data_.size() && data_[pos_] != ',' && !isBreak(data_[pos_])) ++pos_;
  const std::string_view text = data_.substr(start, pos_ - start);
  consumeSeparator();
  return text;
}

Result<std::string_view> FieldReader::numberField() {
  if (!skipToField()) return fieldFailure(FieldErrorKind::EndOfFile);
  if (data_[pos_] == '"') return quoted();
  const std::size_t start = pos_;
  while (pos_ < data_.size() && data_[pos_] != ',' && !isBreak(data_[pos_]) &&
         !isBlank(data_[pos_]))
    ++pos_;
  const std::string_view text = data_.substr(start, pos_ - start);
  while (pos_ < data_.size() && isBlank(data_[pos_])) ++pos_;
  // In "1 ,2" the comma still belongs to the first number; in "1 2" the cursor is on the 2,
  // nothing is taken, and the next field begins there.
  consumeSeparator();
  return text;
}

// Reading through a double accepts 1E2 as 100 and 2.5 as 2. Overflow can come from either step,
// the parse or the rounding.
Result<std::int16_t> FieldReader::readInt16() {
  const auto v = readDouble();
  if (!v) return v.failure();
  const auto r = roundHalfEvenInt16(*v);
  if (!r) return fieldFailure(FieldErrorKind::Overflow);
  return *r;
}

Result<std::int32_t> FieldReader::readInt32() {
  const auto v = readDouble();
  if (!v) return v.failure();
  // A double holds each 32-bit integer exactly, so the detour loses nothing.
  const auto r = roundHalfEvenInt32(*v);
  if (!r) return fieldFailure(FieldErrorKind::Overflow);
  return *r;
}

Result<float> FieldReader::readSingle() {
  const auto field = numberField();
  if (!field) return field.failure();
  // Parsed as a float directly, so the text is rounded once and the float range decides: 1E39 is
  // an Overflow.
  return parseReal<float>(*field);
}

Result<double> FieldReader::readDouble() {
  const auto field = numberField();
  if (!field) return field.failure();
  return parseReal<double>(*field);
}

Result<std::string> FieldReader::readText() {
  if (!skipToField()) return fieldFailure(FieldErrorKind::EndOfFile);
  // The field is cut before conversion: quotes, commas and breaks are single ASCII bytes in
  // Windows-1251.
  return cp1251ToUtf8(data_[pos_] == '"' ? quoted() : unquotedText());
}

Status FieldReader::skip() {
  if (!skipToField()) return fieldFailure(FieldErrorKind::EndOfFile);
  if (data_[pos_] == '"') {
    (void)quoted();
    return {};
  }
  // A number ends at a blank, any other text only at a comma or line break.
  const std::size_t start = pos_;
  const auto field = numberField();
  if (field && scanNumber(*field)) return {};
  // numberField stopped after the first word; without going back, "ab cd,5" would leave "cd" as
  // the next field.
  pos_ = start;
  (void)unquotedText();
  return {};
}

std::size_t FieldReader::fieldLine() const {
  std::size_t line = 1;
  for (std::size_t i = 0; i < fieldStart_; ++i) {
    // CR LF is one break, and so are a lone CR and a lone LF.
    if (data_[i] == '\n' || (data_[i] == '\r' && (i + 1 >= data_.size() || data_[i + 1] != '\n')))
      ++line;
  }
  return line;
}

// Looks ahead with its own offset, so neither the cursor nor the line fieldLine reports changes.
bool FieldReader::atEnd() const {
  std::size_t p = pos_;
  while (p < data_.size() && (isBlank(data_[p]) || isBreak(data_[p]))) ++p;
  return p == data_.size();
}

namespace {

template <typename T, typename Read>
Status storeOrPlace(FieldReader& r, T& slot, int layer, std::string_view field, Read read) {
  auto v = read();
  // The line is worked out only on failure, since it costs a pass over the bytes.
  if (!v) return atPlace(v.failure(), r.fieldLine(), layer, field);
  slot = std::move(v).value();
  return {};
}

}  // namespace

// The slot's type picks the overload and with it the range: 40000 fails here but fits a 32-bit
// slot.
Status readInto(FieldReader& r, std::int16_t& slot, int layer, std::string_view field) {
  return storeOrPlace(r, slot, layer, field, [&] { return r.readInt16(); });
}

Status readInto(FieldReader& r, std::int32_t& slot, int layer, std::string_view field) {
  return storeOrPlace(r, slot, layer, field, [&] { return r.readInt32(); });
}

Status readInto(FieldReader& r, float& slot, int layer, std::string_view field) {
  return storeOrPlace(r, slot, layer, field, [&] { return r.readSingle(); });
}

Status readInto(FieldReader& r, std::string& slot, int layer, std::string_view field) {
  return storeOrPlace(r, slot, layer, field, [&] { return r.readText(); });
}

}  // namespace vzr
