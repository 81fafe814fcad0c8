/*
 * Converts text between Windows-1251 and UTF-8 from a single table of the upper 128 characters.
 * Decoding indexes that table by byte; encoding checks and decodes each UTF-8 sequence, then
 * searches a copy of the table sorted by code point. The copy is built at compile time from the
 * same data, so the two directions cannot drift apart.
 */
#include "io/cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace vzr {
namespace {

// Code points of the bytes 0x80..0xFF; 0x00..0x7F are ASCII.
constexpr std::array<char32_t, 128> kHigh = {
    // 0x80
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  //
    // 0x90; 0x98 is unassigned in the code page and kept as U+0098
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  //
    // 0xA0
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  //
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  //
    // 0xB0
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  //
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  //
    // 0xC0..0xFF: А..я in alphabetical order
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  //
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  //
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  //
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  //
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  //
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  //
};

struct Reverse {
  char32_t cp;
  unsigned char byte;
};

constexpr std::array<Reverse, 128> makeReverse() {
  std::array<Reverse, 128> r{};
  for (std::size_t i = 0; i < r.size(); ++i)
    r[i] = {kHigh[i], static_cast<unsigned char>(0x80 + i)};
  // The binary search in utf8ToCp1251 relies on this order; kHigh itself is in byte order, where
  // code points jump up and down.
  std::sort(r.begin(), r.end(), [](const Reverse& a, const Reverse& b) { return a.cp < b.cp; });
  return r;
}

constexpr std::array<Reverse, 128> kReverse = makeReverse();

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // U+0410 gives 0xC0 | 0x10 and 0x80 | 0x10, the bytes D0 90.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // The table holds nothing above U+FFFF.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence at s[i]. Returns the code point and its length,
// or length 0 when the bytes there are not a valid sequence.
std::pair<char32_t, std::size_t> decodeUtf8(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // C0 and C1 could only begin overlong forms of ASCII, and 80 to BF are continuation bytes, so
  // none of them may lead a sequence.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return {0, 0};
  }
  // A sequence cut off by the end of the text is refused here, before the loop reads past it. The
  // subtraction cannot wrap, because i is below the size.
  if (s.size() - i < len) return {0, 0};
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (b & 0x3F);
  }
  // The minimum catches overlong forms the lead byte lets through: E0 80 80 decodes to 0, which is
  // below 0x800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {cp, len};
}

}  // namespace

std::string cp1251ToUtf8(std::string_view bytes) {
  // Most fields are plain ASCII, which reads as itself.
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; }))
    return std::string(bytes);
  std::string out;
  // Two bytes hold a Cyrillic letter; characters that need three, such as U+2116, may make the
  // string grow further.
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    appendUtf8(out, b < 0x80 ? char32_t{b} : kHigh[b - 0x80]);
  }
  return out;
}

Cp1251Text utf8ToCp1251(std::string_view utf8) {
  Cp1251Text out;
  out.bytes.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto [cp, len] = decodeUtf8(utf8, i);
    // E2 82 41 gives two replacements and then the letter A: the lead byte is refused for its bad
    // third byte, and 82 cannot lead.
    if (len == 0) {
      // One replacement per offending byte, then resynchronise on the next.
      out.bytes += '?';
      ++out.replaced;
      ++i;
      continue;
    }
    i += len;
    if (cp < 0x80) {
      out.bytes += static_cast<char>(cp);
      continue;
    }
    // The search yields the first entry not below cp, so a hit still needs the equality test:
    // U+0401 finds byte A8, while U+0400 lands on that same entry and is replaced.
    const auto it = std::lower_bound(kReverse.begin(), kReverse.end(), cp,
                                     [](const Reverse& r, char32_t v) { return r.cp < v; });
    if (it != kReverse.end() && it->cp == cp) {
      out.bytes += static_cast<char>(it->byte);
    } else {
      out.bytes += '?';
      ++out.replaced;
    }
  }
  return out;
}

}  // namespace vzr
