#pragma once

#include <functional>
#include <map>
#include <optional>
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
  /// Lists the machine's serial ports as device paths, in any order.
  using Lister = std::function<std::vector<std::string>()>;

  PortMap() = default;
  /// systemPorts: device paths as the platform lists them, in any order.
  PortMap(std::vector<std::string> systemPorts, std::map<int, std::string> overrides, bool windows);
  /// As above, with the machine's ports listed only when a number without an
  /// explicit entry is first looked up (listing them takes a while).
  PortMap(Lister listSystemPorts, std::map<int, std::string> overrides, bool windows);

  /// The device for port n, or empty when n maps to none.
  std::string device(int n) const;

 private:
  const std::vector<std::string>& systemPorts() const;

  Lister lister_;
  mutable std::optional<std::vector<std::string>> ports_;
  std::map<int, std::string> overrides_;
  bool windows_ = false;
};

/// Orders device names so that numbers compare by value (ttyS2 < ttyS10).
bool naturalLess(std::string_view a, std::string_view b);

/// Reads the value of a --port option, "N=DEVICE" with N in 1..9.
Result<std::pair<int, std::string>> parsePortOption(std::string_view text);

}  // namespace vzr
