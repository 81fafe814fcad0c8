#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vzr {

/// Reads the fields of a data file held in memory (Windows-1251, CR LF or LF
/// line ends), one at a time and in order. Errors are FieldErrorKind failures;
/// a caller stops at the first one. Every read that does not fail with
/// EndOfFile consumes at least one byte, so a loop of reads always ends.
///
/// Before a field, blanks (space, tab) and line breaks are skipped. A field
/// ends at a comma or a line break (CR LF, LF or a lone CR), which is consumed.
/// A text starting with '"' runs to the next '"' (commas, blanks and line
/// breaks inside are kept; a missing closing quote runs to the end of the
/// bytes) and whatever follows it up to the next comma or line break is
/// dropped; any other text runs to the next comma or line break.
/// A number is the text [+-]digits[.digits][E[+-]digits] or [+-].digits[...]
/// (exponent letter E, e, D or d); unquoted it also ends at a blank, after
/// which blanks and then one comma or line break are consumed, so "1 2" is
/// two fields. A quoted number must fill its quotes exactly.
class FieldReader {
 public:
  /// The bytes must outlive the reader.
  explicit FieldReader(std::string_view bytes) : data_(bytes) {}

  /// A number rounded half to even; Overflow outside -32768..32767.
  Result<std::int16_t> readInt16();
  /// A number rounded half to even; Overflow outside the 32-bit range.
  Result<std::int32_t> readInt32();
  /// Overflow beyond the float range; values too small for a float give 0.
  Result<float> readSingle();
  /// Overflow beyond the double range; values too small for a double give 0.
  Result<double> readDouble();
  /// The text of the next field, converted to UTF-8, without its quotes.
  Result<std::string> readText();
  /// Passes over the next field, number or text; only EndOfFile can fail it.
  Status skip();

  /// True when nothing but blanks and line breaks is left.
  bool atEnd() const;
  /// Offset of the next unread byte.
  std::size_t position() const { return pos_; }
  /// Line (1-based) on which the field last read or asked for begins; after
  /// an EndOfFile, the line after the last one. 1 before any read. Counts the
  /// line breaks before it, so it costs a pass over the bytes read so far:
  /// meant for error messages.
  std::size_t fieldLine() const;

 private:
  bool skipToField();
  void consumeSeparator();
  void dropRestOfField();
  std::string_view quoted();
  std::string_view unquotedText();
  Result<std::string_view> numberField();

  std::string_view data_;
  std::size_t pos_ = 0;
  std::size_t fieldStart_ = 0;
};

/// Reads the next field into `slot` as the slot's type (16-bit or 32-bit
/// integer, single, text) and stores it at once; on failure the slot keeps
/// its value and the failure's message names where it happened (atPlace:
/// the field's line, `layer` unless 0, `field`).
Status readInto(FieldReader& r, std::int16_t& slot, int layer, std::string_view field);
Status readInto(FieldReader& r, std::int32_t& slot, int layer, std::string_view field);
Status readInto(FieldReader& r, float& slot, int layer, std::string_view field);
Status readInto(FieldReader& r, std::string& slot, int layer, std::string_view field);

}  // namespace vzr
