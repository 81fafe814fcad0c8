#pragma once

#include <string_view>

#include "base/result.h"

namespace vzr {

/// The fixed line of the monitor.
inline constexpr std::string_view kLineSettings = "19200,N,8,1";

/// A serial line as a settings text describes it.
struct LineSettings {
  int baud = 0;
  char parity = 'N';  ///< N, E, O, M or S
  int dataBits = 8;   ///< 5..8
  int stopBits = 1;   ///< 1 or 2
  friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

/// Reads "speed,parity,data bits,stop bits", e.g. "19200,N,8,1".
Result<LineSettings> parseLineSettings(std::string_view text);

}  // namespace vzr
