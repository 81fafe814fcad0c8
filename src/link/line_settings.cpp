/*
 * Splits a settings text at its commas and checks each field in turn; the first one out of range
 * ends the reading with a Failure that quotes the whole text.
 */
#include "link/line_settings.h"

#include <cctype>
#include <string>
#include <vector>

#include "base/number_reading.h"

namespace vzr {
namespace {

// Keeps empty fields, so "19200,,8,1" still has four parts and fails on its parity. The parts
// point into text and must not outlive it.
std::vector<std::string_view> splitCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

bool toInt(std::string_view s, int& out) {
  const auto v = wholeInteger<int>(s);
  if (v) out = *v;
  return v.has_value();
}

Failure bad(std::string_view text) {
  return Failure{0, "Недопустимые параметры линии: \"" + std::string(text) + "\""};
}

}  // namespace

Result<LineSettings> parseLineSettings(std::string_view text) {
  const auto parts = splitCommas(text);
  if (parts.size() != 4) return bad(text);
  LineSettings ls;
  if (!toInt(parts[0], ls.baud) || ls.baud <= 0) return bad(text);
  if (parts[1].size() != 1) return bad(text);
  // toupper is undefined for a negative char, hence the cast; 'n' is stored as 'N'.
  ls.parity = static_cast<char>(std::toupper(static_cast<unsigned char>(parts[1][0])));
  if (std::string_view("NEOMS").find(ls.parity) == std::string_view::npos) return bad(text);
  if (!toInt(parts[2], ls.dataBits) || ls.dataBits < 5 || ls.dataBits > 8) return bad(text);
  if (!toInt(parts[3], ls.stopBits) || (ls.stopBits != 1 && ls.stopBits != 2)) return bad(text);
  return ls;
}

}  // namespace vzr
