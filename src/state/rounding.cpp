#include "state/rounding.h"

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

std::int32_t roundHalfEvenSaturated(double x) {
  if (std::isnan(x)) return 0;
  if (x <= std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  if (x >= std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::nearbyint(x));
}

}  // namespace vzr
