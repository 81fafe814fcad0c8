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

}  // namespace
}  // namespace vzr
