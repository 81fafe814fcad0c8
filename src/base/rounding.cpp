#include "base/rounding.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace vzr {
namespace {

// nearbyint follows the rounding mode, which is to-nearest-even unless
// someone changed it; the program never does, so this is the rule we want.
std::optional<double> halfEven(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  return std::nearbyint(x);
}

}  // namespace

std::optional<std::int16_t> roundHalfEvenInt16(double x) {
  const auto r = halfEven(x);
  if (!r || *r < std::numeric_limits<std::int16_t>::min() ||
      *r > std::numeric_limits<std::int16_t>::max())
    return std::nullopt;
  return static_cast<std::int16_t>(*r);
}

std::optional<std::int32_t> roundHalfEvenInt32(double x) {
  const auto r = halfEven(x);
  if (!r || *r < std::numeric_limits<std::int32_t>::min() ||
      *r > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(*r);
}

std::optional<float> roundToSingle(double x) {
  // Converting a value beyond the single range is undefined, not infinity.
  if (!std::isfinite(x) || std::fabs(x) > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<float>(x);
}

std::optional<std::int16_t> roundHalfEvenPercentInt16(std::int32_t v, float percent) {
  if (!std::isfinite(percent)) return std::nullopt;
  if (v == 0 || percent == 0.0F) return 0;
  // percent = mantissa * 2^exp with a 24-bit integer mantissa, so that
  // v * percent / 100 = num * 2^exp / 100 with num = v * mantissa exact in 64 bits.
  int exp = 0;
  const float frac = std::frexp(percent, &exp);
  const auto mantissa = static_cast<std::int64_t>(std::ldexp(frac, 24));
  exp -= 24;
  const std::int64_t n = static_cast<std::int64_t>(v) * mantissa;  // |n| < 2^55
  // |percent| >= 2^24: with v nonzero the result is far beyond 16 bits.
  if (exp >= 0) return std::nullopt;
  // |n| * 2^exp < 0.5, and the result smaller still.
  if (-exp >= 56) return 0;
  const std::int64_t d = 100 * (std::int64_t{1} << -exp);  // < 2^62
  std::int64_t q = n / d;
  const std::int64_t r = n % d;
  const std::int64_t twice = 2 * (r < 0 ? -r : r);
  if (twice > d || (twice == d && q % 2 != 0)) q += n < 0 ? -1 : 1;
  if (q < std::numeric_limits<std::int16_t>::min() || q > std::numeric_limits<std::int16_t>::max())
    return std::nullopt;
  return static_cast<std::int16_t>(q);
}

std::int32_t roundHalfEvenSaturated(double x) {
  if (std::isnan(x)) return 0;
  if (x <= std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  if (x >= std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::nearbyint(x));
}

}  // namespace vzr
