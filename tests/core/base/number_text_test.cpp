/*
 * Pins the exact text that the number formatters return and the values of the rounding helpers,
 * comparing each result with a literal. The tests share no state, so their order does not matter.
 * Ties go to the even neighbour, and input with no usable value, such as NaN, must still give a
 * fixed result: a zero text or an empty optional.
 */
#include "base/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/rounding.h"

namespace vzr {
namespace {

// Seven significant digits are kept: 1234567 fits as it is, while 12345678 needs eight and turns
// into 1.234568E+07. On the small side 0.0001 stays plain and 0.00001 takes an exponent.
TEST(SingleText, GeneralFormatWithSevenDigits) {
  struct Case {
    float v;
    const char* text;
  } cases[] = {
      {0.0F, "0"},
      {-0.0F, "0"},
      {1.75F, "1.75"},
      {6.0F, "6"},
      {0.1F, "0.1"},
      {0.5F, "0.5"},
      {-2.5F, "-2.5"},
      {100.0F, "100"},
      {1234567.0F, "1234567"},
      {12345678.0F, "1.234568E+07"},
      {1e-7F, "1E-07"},
      {0.0001F, "0.0001"},
      {1e-5F, "1E-05"},
      {3.14159274F, "3.141593"},
      {-1234.5F, "-1234.5"},
      {1e20F, "1E+20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(singleText(c.v), c.text);
  }
}

TEST(PatternText, FrequencyAndRatePatterns) {
  EXPECT_EQ(patternText(9378365.372, 9, 2), "009378365.37");
  EXPECT_EQ(patternText(4689182.834, 9, 2), "004689182.83");
  EXPECT_EQ(patternText(0.0, 2, 1), "00.0");
  EXPECT_EQ(patternText(2.0, 2, 1), "02.0");
  EXPECT_EQ(patternText(12.34, 2, 1), "12.3");
  EXPECT_EQ(patternText(999.96, 2, 1), "1000.0");
  // -3.25 is exact in binary, so this is a true tie and goes to the even digit 2. The minus comes
  // on top of the two padded places.
  EXPECT_EQ(patternText(-3.25, 2, 1), "-03.2");
  EXPECT_EQ(patternText(-0.01, 2, 1), "00.0");
  EXPECT_EQ(patternText(std::numeric_limits<double>::quiet_NaN(), 2, 1), "00.0");
}

TEST(FloorText, RoundsTowardMinusInfinity) {
  EXPECT_EQ(floorText(-0.5), "-1");
  EXPECT_EQ(floorText(1234.9), "1234");
  EXPECT_EQ(floorText(0.0), "0");
  EXPECT_EQ(floorText(-0.0), "0");
  EXPECT_EQ(floorText(-1234.0), "-1234");
  EXPECT_EQ(floorText(1e12 + 0.5), "1000000000000");
  EXPECT_EQ(floorText(std::numeric_limits<double>::infinity()), "0");
}

TEST(MinutesSecondsText, DropsTheHours) {
  struct Case {
    std::int64_t seconds;
    const char* text;
  } cases[] = {
      {0, "00:00"},    {9, "00:09"},    {75, "01:15"},    {599, "09:59"}, {3599, "59:59"},
      {3600, "00:00"}, {3675, "01:15"}, {10000, "46:40"}, {-1, "00:00"},  {86399, "59:59"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(minutesSecondsText(c.seconds), c.text);
  }
}

TEST(Rounding, HalvesGoToEven) {
  EXPECT_EQ(roundHalfEvenInt16(250.5), 250);
  EXPECT_EQ(roundHalfEvenInt16(251.5), 252);
  EXPECT_EQ(roundHalfEvenInt16(-2.5), -2);
  EXPECT_EQ(roundHalfEvenInt16(32767.4), 32767);
  EXPECT_EQ(roundHalfEvenInt16(32767.5), std::nullopt);
  // The tie lies between -32768 and -32769, and the even one still fits; 32767.5 above goes to
  // 32768, which does not.
  EXPECT_EQ(roundHalfEvenInt16(-32768.5), -32768);
  EXPECT_EQ(roundHalfEvenInt16(std::nan("")), std::nullopt);
  EXPECT_EQ(roundHalfEvenInt32(2147483647.0), 2147483647);
  EXPECT_EQ(roundHalfEvenInt32(2147483648.0), std::nullopt);
  EXPECT_EQ(roundHalfEvenSaturated(2.5), 2);
  EXPECT_EQ(roundHalfEvenSaturated(3.5), 4);
  EXPECT_EQ(roundHalfEvenSaturated(-10.6), -11);
  EXPECT_EQ(roundHalfEvenSaturated(1e300), 2147483647);
}

}  // namespace
}  // namespace vzr
