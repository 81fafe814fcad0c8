#include "base/date_time_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace vzr {
namespace {

// Days since 1899-12-30 of a few dates, counted by hand: 2026-01-01 is day
// 46023 (the fakes' epoch); 2024-01-01 is 45292, so 2024-02-29 is 45292 + 31
// + 28 = 45351; 1900-01-01 is day 2, so 1900-02-28 is 60 and, 1900 not being
// a leap year, 1900-03-01 is 61.
constexpr double kDay2026 = 46023.0;
constexpr double kSecond = 1.0 / 86400.0;

TEST(DateTimeText, LocalTimeCarriesItsOffset) {
  struct Case {
    double days;
    int offset;
    const char* text;
  } cases[] = {
      {kDay2026, 0, "2026-01-01T00:00:00+00:00"},
      {kDay2026 + 3723 * kSecond, 3 * 3600, "2026-01-01T04:02:03+03:00"},
      // West of Greenwich local time is still the day before.
      {kDay2026 + 3600 * kSecond, -5 * 3600, "2025-12-31T20:00:00-05:00"},
      {kDay2026 - 30 * 60 * kSecond, 3600, "2026-01-01T00:30:00+01:00"},
      {kDay2026, 5 * 3600 + 45 * 60, "2026-01-01T05:45:00+05:45"},
      {kDay2026, -(9 * 3600 + 30 * 60), "2025-12-31T14:30:00-09:30"},
      // The form has minutes only: an offset of seconds is taken to the nearest minute.
      {kDay2026, 3600 + 31, "2026-01-01T01:01:00+01:01"},
      {45351.0 + 0.5, 0, "2024-02-29T12:00:00+00:00"},
      {45352.0, 0, "2024-03-01T00:00:00+00:00"},
      {60.0, 0, "1900-02-28T00:00:00+00:00"},
      {61.0, 0, "1900-03-01T00:00:00+00:00"},
      {0.0, 0, "1899-12-30T00:00:00+00:00"},
      {std::numeric_limits<double>::quiet_NaN(), 0, "1899-12-30T00:00:00+00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isoLocalDateTimeText(c.days, c.offset), c.text);
  }
}

TEST(DateTimeText, UtcStampSortsAsTimeDoes) {
  EXPECT_EQ(utcStampText(kDay2026 + 37230 * kSecond), "20260101T102030Z");
  EXPECT_EQ(utcStampText(45351.0 + 86399 * kSecond), "20240229T235959Z");
  // A value a hair below a whole second (as days are) still names that second.
  EXPECT_EQ(utcStampText(kDay2026 + 59 * kSecond - 1e-12), "20260101T000059Z");
  EXPECT_LT(utcStampText(kDay2026 - kSecond), utcStampText(kDay2026));
}

}  // namespace
}  // namespace vzr
