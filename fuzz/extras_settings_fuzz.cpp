// Reads arbitrary bytes as the additions' settings file, and checks that
// whatever it takes is usable: a station that is one level of a topic, a
// broker with a host and a port in range (or none, the default), positive frequencies; and every
// problem names its line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/extras_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const vzr::ExtrasFile f = vzr::parseExtrasFile(bytes);
  const vzr::ExtrasSettings& s = f.settings;
  if (s.station && !vzr::checkStation(*s.station)) std::abort();
  // No port: the default one (1883, or 8883 with TLS).
  if (s.mqtt &&
      (s.mqtt->host.empty() || (s.mqtt->port && (*s.mqtt->port < 1 || *s.mqtt->port > 65535))))
    std::abort();
  if (s.crystalBlankHz && !(*s.crystalBlankHz > 0.0)) std::abort();
  if (s.crystalEndHz && !(*s.crystalEndHz > 0.0)) std::abort();
  if (s.runLogDir && s.runLogDir->empty()) std::abort();
  for (const auto& p : f.problems)
    if (p.rfind("строка ", 0) != 0) std::abort();
  std::vector<std::string> problems;
  const vzr::Extras x = vzr::resolveExtras(s, {}, problems);
  if (!(x.crystal.blankHz > x.crystal.endOfLifeHz)) std::abort();
  return 0;
}
