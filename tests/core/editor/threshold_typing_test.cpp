/*
 * Runs two functions of the threshold cell over tables of cases. thresholdEdit turns the text
 * before an edit, the text after it and the caret into the text and caret to go on with;
 * caretAfterRewrite takes the same three plus the text finally shown, and places the caret in
 * that. Carets are byte offsets, so one equal to the text's length stands at its end.
 */
#include "editor/threshold_typing.h"

#include <gtest/gtest.h>

#include <string>

namespace vzr {
namespace {

// The zero can go only if the text before was exactly "0": "00" to "001" stays as typed. A caret
// behind the dropped zero moves back by one ("0250" at 4 gives "250" at 3).
TEST(ThresholdEdit, WhatIsTypedIntoALoneZeroTakesItsPlace) {
  struct Case {
    const char* before;
    const char* typed;
    std::size_t caret;
    TypedText edit;
  } cases[] = {
      {"0", "01", 2, {"1", 1}},     {"0", "10", 1, {"1", 1}},
      {"0", "-0", 1, {"-", 1}},     {"0", "2500", 3, {"250", 3}},  // "250" pasted in front of the 0
      {"0", "0250", 4, {"250", 3}}, {"0", "", 0, {"", 0}},         // deleted: taken as it is
      {"0", "0", 1, {"0", 1}},                                     // nothing typed
      {"0", "12", 2, {"12", 2}},                                   // the 0 was replaced already
      {"00", "001", 3, {"001", 3}}, {"10", "150", 2, {"150", 2}},
      {"0", "01", 9, {"1", 1}},  // a caret beyond the text stands at its end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " -> " + c.typed);
    EXPECT_EQ(thresholdEdit(c.before, c.typed, c.caret), c.edit);
  }
}

// When a number out of range is refused, the caret keeps as many characters to its right as it
// had: "32976" at 3 has two, so in "3276" it stands at 4 - 2 = 2.
TEST(CaretAfterRewrite, StaysWhereTheOperatorTypesOn) {
  struct Case {
    const char* name;
    const char* before;
    const char* typed;
    std::size_t caret;
    const char* shown;
    std::size_t expected;
  } cases[] = {
      {"text stands", "12", "152", 2, "152", 2},
      {"letter after the number", "12", "12a", 3, "12", 2},
      {"letter in the middle", "1200", "12a00", 3, "12", 2},
      {"point in the middle", "1200", "12.00", 3, "12", 2},
      {"comma in the middle", "1200", "12,00", 3, "12", 2},
      {"digit after a comma", "250", "250,5", 5, "250", 3},
      {"beyond the range at the end", "3276", "32768", 5, "3276", 4},
      {"beyond the range in the middle", "3276", "32976", 3, "3276", 2},
      {"minus deleted beyond the range", "-32768", "32768", 0, "-32768", 1},
      {"zero in front", "100", "0100", 1, "100", 0},
      {"everything deleted", "5", "", 0, "0", 1},
      {"lone minus", "0", "-", 1, "0", 1},
      {"leading zeros go", "7", "0007", 4, "7", 1},
      {"blanks are skipped", "0", " 7 5 ", 5, "75", 2},
      {"sign kept", "5", "-05", 3, "-5", 2},
      {"plus sign goes", "5", "+15", 3, "15", 2},
      {"rounded up", "9", "9.5", 3, "10", 2},
      {"exponent", "0", "2e3", 3, "2000", 4},
      {"caret before the number", "5", " -05", 1, "-5", 0},
      {"caret beyond the text", "12", "12a", 10, "12", 2},
      {"non-ASCII letter", "12", "12\xD0\xB6", 4, "12", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(caretAfterRewrite(c.before, c.typed, c.caret, c.shown), c.expected);
  }
}

}  // namespace
}  // namespace vzr
