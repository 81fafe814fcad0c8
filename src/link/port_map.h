#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vzr {

/// Maps the port numbers 1..9 of the selector to operating-system devices.
/// On Windows port n is COMn. Elsewhere the machine's serial ports are taken
/// in a stable (natural) order, and explicit entries override single numbers.
class PortMap {
 public:
  PortMap() = default;
  /// systemPorts: device paths as the platform lists them, in any order.
  PortMap(std::vector<std::string> systemPorts, std::map<int, std::string> overrides, bool windows);

  /// The device for port n, or empty when n maps to none.
  std::string device(int n) const;

 private:
  std::vector<std::string> ports_;
  std::map<int, std::string> overrides_;
  bool windows_ = false;
};

/// Orders device names so that numbers compare by value (ttyS2 < ttyS10).
bool naturalLess(std::string_view a, std::string_view b);

/// Reads the value of a --port option, "N=DEVICE" with N in 1..9.
Result<std::pair<int, std::string>> parsePortOption(std::string_view text);

}  // namespace vzr
