/*
 * Checks the conversion between code page 1251 and UTF-8 in both directions. Decoding gives each
 * of the 256 bytes a character of its own, so bytes survive a round trip; encoding puts a question
 * mark for what it cannot express and counts these replacements.
 */
#include "io/cp1251.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vzr {
namespace {

// Byte 0x98 has no character in the code page. It is mapped to the control character U+0098, so
// that it too can be turned back.
TEST(Cp1251, KnownCharactersBothWays) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {0x41, "A"}, {0xC0, "А"}, {0xDF, "Я"}, {0xE0, "а"}, {0xFF, "я"}, {0xA8, "Ё"},
      {0xB8, "ё"}, {0xB9, "№"}, {0x88, "€"}, {0xB0, "°"}, {0xB5, "µ"}, {0xA0, "\u00A0"},
      {0x80, "Ђ"}, {0x96, "–"}, {0x97, "—"}, {0xAB, "«"}, {0xBB, "»"}, {0x98, "\xC2\x98"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    const std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(cp1251ToUtf8(byte), c.utf8);
    const auto back = utf8ToCp1251(c.utf8);
    EXPECT_EQ(back.bytes, byte);
    EXPECT_EQ(back.replaced, 0U);
  }
}

TEST(Cp1251, EveryByteSurvivesARoundTrip) {
  std::string all;
  std::set<std::string> decoded;
  for (int b = 0; b < 256; ++b) {
    // The loop also adds byte 0, so the conversions have to go by the string's length and not stop
    // at a NUL.
    all += static_cast<char>(b);
    decoded.insert(cp1251ToUtf8(std::string(1, static_cast<char>(b))));
  }
  EXPECT_EQ(decoded.size(), 256U) << "two bytes decode to the same character";
  const auto back = utf8ToCp1251(cp1251ToUtf8(all));
  EXPECT_EQ(back.bytes, all);
  EXPECT_EQ(back.replaced, 0U);
}

// A valid character outside the page costs one mark however many bytes it has, as the emoji shows.
// In an ill-formed sequence like the surrogate each byte costs one. A cut sequence must not
// swallow what follows: D1 before "z" gives "?z".
TEST(Cp1251, CharactersOutsideTheCodePageAndBadUtf8BecomeQuestionMarks) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string bytes;
    std::size_t replaced;
  } cases[] = {
      {"Greek omega", "Ω", "?", 1},
      {"two CJK characters", "a日本b", "a??b", 2},
      {"emoji (4 bytes)", "\xF0\x9F\x98\x80", "?", 1},
      {"C1 control other than U+0098", "\xC2\x81", "?", 1},
      {"lone continuation byte", "x\x80y", "x?y", 1},
      {"sequence cut at the end", "я\xD1", "\xFF?", 1},
      {"sequence cut by ASCII", "\xD1z", "?z", 1},
      {"overlong NUL", std::string("\xC0\x80"), "??", 2},
      {"surrogate", "\xED\xA0\x80", "???", 3},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "????", 4},
      {"0xFF lead byte", "\xFF", "?", 1},
      {"a literal question mark is not counted", "?", "?", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = utf8ToCp1251(c.utf8);
    EXPECT_EQ(out.bytes, c.bytes);
    EXPECT_EQ(out.replaced, c.replaced);
  }
}

}  // namespace
}  // namespace vzr
