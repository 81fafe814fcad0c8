#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vzr {

/// Windows-1251 bytes as UTF-8. Every byte has a character (the unassigned 0x98
/// becomes U+0098), so utf8ToCp1251(cp1251ToUtf8(b)).bytes == b for any b.
std::string cp1251ToUtf8(std::string_view bytes);

/// Bytes for a UTF-8 text, and how many characters had to be replaced.
struct Cp1251Text {
  std::string bytes;
  /// Characters written as '?': code points the code page has no byte for,
  /// and every byte of the input that is not part of valid UTF-8.
  std::size_t replaced = 0;
};

/// UTF-8 text as Windows-1251 bytes. Never fails: what the code page cannot
/// hold, and malformed UTF-8 (bad sequences, overlong forms, surrogates), is
/// written as '?' and counted in `replaced`.
Cp1251Text utf8ToCp1251(std::string_view utf8);

}  // namespace vzr
