/*
 * Finds the device for a port number: an explicit entry first, then COMn on Windows, else the n-th
 * of the machine's ports in natural order. The port list is made on the first lookup that needs it
 * and kept in ports_, so later lookups do not list again.
 */
#include "link/port_map.h"

#include <algorithm>
#include <cctype>

namespace vzr {

PortMap::PortMap(std::vector<std::string> systemPorts, std::map<int, std::string> overrides,
                 bool windows)
    : PortMap([ports = std::move(systemPorts)] { return ports; }, std::move(overrides), windows) {}

PortMap::PortMap(Lister listSystemPorts, std::map<int, std::string> overrides, bool windows)
    : lister_(std::move(listSystemPorts)), overrides_(std::move(overrides)), windows_(windows) {}

const std::vector<std::string>& PortMap::systemPorts() const {
  if (!ports_) {
    std::vector<std::string> ports = lister_ ? lister_() : std::vector<std::string>{};
    std::sort(ports.begin(), ports.end(),
              [](const std::string& a, const std::string& b) { return naturalLess(a, b); });
    // unique drops only neighbouring repeats, so it has to follow the sort.
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    ports_ = std::move(ports);
  }
  return *ports_;
}

std::string PortMap::device(int n) const {
  if (const auto it = overrides_.find(n); it != overrides_.end()) return it->second;
  if (n < 1) return {};
  if (windows_) return "COM" + std::to_string(n);
  const auto i = static_cast<std::size_t>(n - 1);
  const auto& ports = systemPorts();
  return i < ports.size() ? ports[i] : std::string{};
}

bool naturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      std::size_t ei = i;
      std::size_t ej = j;
      while (ei < a.size() && digit(a[ei])) ++ei;
      while (ej < b.size() && digit(b[ej])) ++ej;
      auto na = a.substr(i, ei - i);
      auto nb = b.substr(j, ej - j);
      while (na.size() > 1 && na.front() == '0') na.remove_prefix(1);
      while (nb.size() > 1 && nb.front() == '0') nb.remove_prefix(1);
      // With leading zeros gone the longer run is the larger number: 10 beats 2 by length. Nothing
      // is converted, so long runs cannot overflow.
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // One name has run out: the one with less left comes first, so "ttyS" precedes "ttyS1".
  return a.size() - i < b.size() - j;
}

Result<std::pair<int, std::string>> parsePortOption(std::string_view text) {
  const auto eq = text.find('=');
  const Failure bad{
      0, "--port expects N=DEVICE with N from 1 to 9, got \"" + std::string(text) + "\""};
  // An '=' at index 1 means text[0] exists, so the checks after it stay in bounds; "3=" fails for
  // its empty device.
  if (eq != 1 || text[0] < '1' || text[0] > '9' || eq + 1 >= text.size()) return bad;
  return std::pair<int, std::string>{text[0] - '0', std::string(text.substr(eq + 1))};
}

}  // namespace vzr
