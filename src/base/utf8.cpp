/*
 * Decodes UTF-8 one sequence at a time; isValidUtf8 walks the text with firstCodePoint and stops
 * at the first byte it refuses.
 */
#include "base/utf8.h"

namespace vzr {

std::pair<char32_t, std::size_t> firstCodePoint(std::string_view text) {
  const auto b0 = static_cast<unsigned char>(text[0]);
  if (b0 < 0x80) return {b0, 1};
  const std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  if (len == 0 || len > text.size() || b0 > 0xF4) return {kUnknownCodePoint, 1};
  // Keeps the payload bits of the lead byte: for E2 82 AC the mask is 0x0F and the result 0x20AC.
  char32_t cp = b0 & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) return {kUnknownCodePoint, 1};
    cp = (cp << 6) | (b & 0x3F);
  }
  // The smallest code point that needs each length, so C0 AF, which decodes to 0x2F, is refused as
  // overlong.
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kShortest[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return {kUnknownCodePoint, 1};
  return {cp, len};
}

bool isValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const auto [cp, len] = firstCodePoint(text);
    // U+FFFD itself is three bytes long; the unknown mark is one.
    if (cp == kUnknownCodePoint && len == 1) return false;
    text.remove_prefix(len);
  }
  return true;
}

}  // namespace vzr
