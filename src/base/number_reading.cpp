/*
 * Reads a text as one finite number by stripping what the form allows and refusing the text unless
 * from_chars consumes all the rest.
 */
#include "base/number_reading.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/trimmed.h"

namespace vzr {

std::optional<double> wholeNumber(std::string_view text, NumberForm form) {
  text = trimmed(text, form.blanks);
  if (form.plus && text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // from_chars reads only the point.
  std::string pointed;
  if (form.mark == DecimalMark::PointOrComma && text.find(',') != std::string_view::npos) {
    pointed.assign(text);
    // Each comma is replaced, so "1,5,3" becomes "1.5.3"; parsing stops at the second point and
    // the text is refused.
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    text = pointed;
  }
  double v = 0.0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace vzr
