/*
 * Turns a day count into date text by way of whole seconds and a calendar split. Both public
 * functions share secondsOf and civilFrom; the local form adds its offset to the seconds before
 * the split, so a change of day, month or year carries by itself.
 */
#include "base/date_time_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vzr {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

struct Civil {
  std::int64_t year;
  int month, day, hour, minute, second;
};

std::int64_t secondsOf(double days) {
  if (!std::isfinite(days)) return 0;
  // Well beyond any clock, and far from the limits of the arithmetic below.
  const double held = std::fmax(-1e9, std::fmin(1e9, days));
  // Rounding to whole seconds once, before the split, lets 59.9999 seconds carry into the minute
  // instead of printing as 59.
  return std::llround(held * static_cast<double>(kSecondsPerDay));
}

// The calendar date of a count of days since 1899-12-30 (proleptic Gregorian).
Civil civilFrom(std::int64_t seconds) {
  std::int64_t dayNo = seconds / kSecondsPerDay;
  std::int64_t rest = seconds % kSecondsPerDay;
  // Division truncates towards zero, so -1 second gives day 0 and rest -1; this makes it day -1,
  // 23:59:59.
  if (rest < 0) {
    rest += kSecondsPerDay;
    --dayNo;
  }
  // Days since 0000-03-01, so that the leap day ends each 400-year era's year.
  const std::int64_t z = dayNo + 693899;
  // For day 46095, z is 739994, era 5, doe 9509, yoe 26, doy 13 and mp 0, which gives 2026-03-14.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return {year,
          month,
          day,
          static_cast<int>(rest / 3600),
          static_cast<int>(rest / 60 % 60),
          static_cast<int>(rest % 60)};
}

}  // namespace

std::string isoLocalDateTimeText(double days, int offsetSeconds) {
  const int offsetMinutes = static_cast<int>(std::lround(offsetSeconds / 60.0));
  const Civil c = civilFrom(secondsOf(days) + std::int64_t{offsetMinutes} * 60);
  const int a = std::abs(offsetMinutes);
  char buf[64];
  // The sign comes from the whole offset, so -1800 seconds prints as -00:30 although its hour part
  // is 0.
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                static_cast<long long>(c.year), c.month, c.day, c.hour, c.minute, c.second,
                offsetMinutes < 0 ? '-' : '+', a / 60, a % 60);
  return buf;
}

std::string utcStampText(double days) {
  const Civil c = civilFrom(secondsOf(days));
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld%02d%02dT%02d%02d%02dZ", static_cast<long long>(c.year),
                c.month, c.day, c.hour, c.minute, c.second);
  return buf;
}

}  // namespace vzr
