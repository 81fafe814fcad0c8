/*
 * Reads the server's endpoint from text and packs the live values into the register array that
 * clients read. encodeRegisters starts from an all-zero array and writes each value at its
 * modbus_reg address. Floats and the centihertz count both end in u32Registers, so the
 * high-word-first order is decided in one place. Nothing here keeps state between calls.
 */
#include "plant/modbus_map.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "base/number_reading.h"

namespace vzr {
namespace {

// Dotted decimal without leading zeros, which some readers take for octal;
// a first part of 0 only in 0.0.0.0, since libmodbus listens on every
// address for any address that begins with "0".
bool isIpv4(std::string_view text) {
  if (text.substr(0, 2) == "0." && text != "0.0.0.0") return false;
  int parts = 0;
  while (true) {
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    const auto v = wholeInteger<int>(part);
    // The empty test must precede front(), which is undefined on an empty view. The sign test is
    // what stops negatives, since the upper bound alone would pass them.
    if (part.empty() || part.size() > 3 || part.front() == '-' || !v || *v > 255 ||
        (part.size() > 1 && part.front() == '0'))
      return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    // A trailing dot, as in "1.2.3.4.", leaves an empty part that the next pass rejects.
    text.remove_prefix(dot + 1);
  }
  return parts == 4;
}

// The system listens on the broadcast address and on a multicast group
// (224.0.0.0/4) as on any other, but no client can connect to either.
// Those of the machine's own networks only the system knows: the server asks it.
bool connectable(std::string_view ipv4) {
  const auto first = wholeInteger<int>(ipv4.substr(0, ipv4.find('.')));
  return ipv4 != "255.255.255.255" && !(first && *first >= 224 && *first <= 239);
}

// Indexing is unchecked, so at + 1 must stay below kCount.
void put(ModbusRegisters& r, int at, std::array<std::uint16_t, 2> words) {
  r[static_cast<std::size_t>(at)] = words[0];
  r[static_cast<std::size_t>(at) + 1] = words[1];
}

// Clamping comes before the cast, which would otherwise wrap 65536 to 0 and -1 to 65535.
std::uint16_t u16(int v) {
  return static_cast<std::uint16_t>(std::clamp(v, 0, 0xFFFF));
}

}  // namespace

Result<ModbusEndpoint> parseModbusEndpoint(std::string_view text) {
  const Failure bad{0,
                    "--modbus expects [ADDRESS:]PORT with an IPv4 address and a port from 1 "
                    "to 65535, got \"" +
                        std::string(text) + "\""};
  ModbusEndpoint e;
  std::string_view port = text;
  // Without a colon the default address stays; ":502" fails because its address is empty.
  if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    const std::string_view address = text.substr(0, colon);
    if (!isIpv4(address) || !connectable(address)) return bad;
    e.address = std::string(address);
    port = text.substr(colon + 1);
  }
  const auto p = wholeInteger<int>(port);
  if (!p || *p < 1 || *p > 65535) return bad;
  e.port = *p;
  return e;
}

std::array<std::uint16_t, 2> floatRegisters(std::optional<double> value) {
  float f = std::numeric_limits<float>::quiet_NaN();
  if (value && !std::isnan(*value)) {
    // Converting a double beyond float's range is undefined, so 1e39 becomes infinity before any
    // cast.
    constexpr double kMax = std::numeric_limits<float>::max();
    f = *value > kMax    ? std::numeric_limits<float>::infinity()
        : *value < -kMax ? -std::numeric_limits<float>::infinity()
                         : static_cast<float>(*value);
  }
  // 1.0 has the bits 0x3F800000 and gives the words 0x3F80, 0x0000.
  return u32Registers(std::bit_cast<std::uint32_t>(f));
}

std::array<std::uint16_t, 2> u32Registers(std::uint32_t value) {
  return {static_cast<std::uint16_t>(value >> 16), static_cast<std::uint16_t>(value & 0xFFFFU)};
}

std::uint32_t centiHertz(double frequencyHz) {
  const double c = std::nearbyint(frequencyHz * 100.0);  // the default mode: halves to even
  // Written as a negation so that NaN also returns 0 and never reaches the cast.
  if (!(c > 0.0)) return 0;
  if (c >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(c);
}

std::array<std::uint16_t, 3> versionRegisters(std::string_view version) {
  std::array<std::uint16_t, 3> out{};
  for (std::uint16_t& part : out) {
    const std::size_t dot = version.find('.');
    // A part that fails to parse keeps its 0 and the scan goes on: "2.x.7" gives 2, 0, 7.
    if (const auto v = wholeInteger<int>(version.substr(0, dot))) part = u16(*v);
    if (dot == std::string_view::npos) break;
    version.remove_prefix(dot + 1);
  }
  return out;
}

ModbusRegisters encodeRegisters(const ModbusValues& v, std::string_view version) {
  namespace reg = modbus_reg;
  ModbusRegisters r{};
  put(r, reg::kFrequencyHz, floatRegisters(v.frequencyHz));
  put(r, reg::kThicknessA, floatRegisters(v.thicknessA));
  put(r, reg::kRateAps, floatRegisters(v.rateAps));
  put(r, reg::kThresholdA, floatRegisters(v.thresholdA));
  put(r, reg::kToGoA, floatRegisters(v.toGoA));
  put(r, reg::kSecondsAtRate, floatRegisters(v.secondsAtRate));
  put(r, reg::kSecondsAtMeanRate, floatRegisters(v.secondsAtMeanRate));
  put(r, reg::kThicknessWhenShownA, floatRegisters(v.thicknessWhenShownA));
  put(r, reg::kCrystalLifePercent, floatRegisters(v.crystalLifePercent));
  // The same frequency again, because a float near 6 MHz has steps of 0.5 Hz, while this integer
  // keeps 0.01 Hz.
  put(r, reg::kFrequencyCentiHz, u32Registers(centiHertz(v.frequencyHz)));
  put(r, reg::kFrameCounter, u32Registers(v.frames));
  r[reg::kLayer] = u16(v.layer);
  r[reg::kStatus] = v.status;
  const auto ver = versionRegisters(version);
  r[reg::kVersionMajor] = ver[0];
  r[reg::kVersionMinor] = ver[1];
  r[reg::kVersionPatch] = ver[2];
  return r;
}

}  // namespace vzr
