#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vzr {

/// Builds the bytes of a data file, one field per line, each line ended by
/// CR LF (the last one too). What FieldReader reads back is what was written,
/// except reals beyond the written digits, '"' inside a text (written as '\'')
/// and characters Windows-1251 has no byte for (written as '?').
class FieldWriter {
 public:
  /// Plain decimal digits, "-" first when negative.
  void integer(std::int64_t v);
  /// At most seven significant digits, as singleText.
  void single(float v);
  /// At most fifteen significant digits, as doubleText.
  void real(double v);
  /// The text between double quotes, in Windows-1251. A '"' inside would end
  /// the text early on reading (and with a comma after it, shift every later
  /// field), so each one is written as an apostrophe.
  void text(std::string_view utf8);

  /// The file content written so far.
  const std::string& bytes() const { return bytes_; }
  /// Characters of all texts that were written as '?' (see utf8ToCp1251).
  std::size_t replacedCharacters() const { return replaced_; }

 private:
  void line(std::string_view field);

  std::string bytes_;
  std::size_t replaced_ = 0;
};

}  // namespace vzr
