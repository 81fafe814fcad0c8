#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vzr {

/// Where the Modbus TCP server listens: an IPv4 address and a port.
struct ModbusEndpoint {
  std::string address = "127.0.0.1";
  /// 1..65535 from the settings; 0 (any free port) only for tests.
  int port = 502;
  friend bool operator==(const ModbusEndpoint&, const ModbusEndpoint&) = default;
};

/// Reads "PORT" (on 127.0.0.1) or "ADDRESS:PORT" with a dotted IPv4 address
/// ("0.0.0.0:1502" serves every network of the machine). Fails, with a
/// message for the console, on anything else, the broadcast address
/// 255.255.255.255 and multicast groups (224.0.0.0/4) among it.
Result<ModbusEndpoint> parseModbusEndpoint(std::string_view text);

/// The register map. Every value is in the input registers (function 4) and,
/// the same, in the holding registers (function 3), at the same addresses
/// (protocol addresses from 0). A 32-bit value takes two registers, the high
/// word first, for floats (IEEE-754 single) and integers alike; each 16-bit
/// word is sent high byte first, as every Modbus register is.
namespace modbus_reg {
inline constexpr int kFrequencyHz = 0;           ///< float, Hz
inline constexpr int kThicknessA = 2;            ///< float, Å
inline constexpr int kRateAps = 4;               ///< float, Å/s
inline constexpr int kThresholdA = 6;            ///< float, Å, of the current layer
inline constexpr int kToGoA = 8;                 ///< float, Å; NaN: none
inline constexpr int kSecondsAtRate = 10;        ///< float, s; NaN: none
inline constexpr int kSecondsAtMeanRate = 12;    ///< float, s; NaN: none
inline constexpr int kThicknessWhenShownA = 14;  ///< float, Å; NaN: none
inline constexpr int kCrystalLifePercent = 16;   ///< float, %; NaN before any oscillation
inline constexpr int kFrequencyCentiHz = 18;     ///< unsigned 32-bit, 0.01 Hz
inline constexpr int kFrameCounter = 20;         ///< unsigned 32-bit, +1 a frame, wraps
inline constexpr int kLayer = 22;                ///< unsigned 16-bit, the current layer
inline constexpr int kStatus = 23;               ///< status bits, below
inline constexpr int kVersionMajor = 24;         ///< the program's version, three registers
inline constexpr int kVersionMinor = 25;
inline constexpr int kVersionPatch = 26;
/// Registers in the map: addresses 0 .. kCount - 1.
inline constexpr int kCount = 27;
}  // namespace modbus_reg

/// The bits of the status register.
namespace modbus_status {
inline constexpr std::uint16_t kOscillating = 1U << 0;  ///< the crystal oscillates
inline constexpr std::uint16_t kRunning = 1U << 1;      ///< a run is going
inline constexpr std::uint16_t kPortOpen = 1U << 2;     ///< the serial port is open
/// No frame for a full watchdog interval, or none yet since the start.
inline constexpr std::uint16_t kNoResponse = 1U << 3;
inline constexpr std::uint16_t kLogFull = 1U << 4;  ///< the run log in memory is full
/// A run has gone more than a second without a frame (kStaleFrameMs, told
/// at its seconds): the time-to-go registers are NaN until the next frame.
inline constexpr std::uint16_t kStale = 1U << 5;
}  // namespace modbus_status

/// The registers as the clients read them.
using ModbusRegisters = std::array<std::uint16_t, modbus_reg::kCount>;

/// What the registers hold.
struct ModbusValues {
  double frequencyHz = 0.0;
  double thicknessA = 0.0;
  double rateAps = 0.0;
  int thresholdA = 0;
  std::optional<double> toGoA;
  std::optional<double> secondsAtRate;
  std::optional<double> secondsAtMeanRate;
  std::optional<double> thicknessWhenShownA;
  std::optional<double> crystalLifePercent;
  std::uint32_t frames = 0;  ///< the frame counter
  int layer = 0;
  std::uint16_t status = 0;  ///< modbus_status bits
};

/// The two registers of a float, high word first; a value beyond float's
/// range becomes an infinity, none becomes NaN.
std::array<std::uint16_t, 2> floatRegisters(std::optional<double> value);
/// The two registers of an unsigned 32-bit integer, high word first.
std::array<std::uint16_t, 2> u32Registers(std::uint32_t value);
/// The frequency in 0.01 Hz, rounded half to even, held to 0 .. 2^32 - 1.
std::uint32_t centiHertz(double frequencyHz);
/// "MAJOR.MINOR.PATCH" as three numbers; a part that is missing or not a
/// number is 0.
std::array<std::uint16_t, 3> versionRegisters(std::string_view version);

/// Every register for `values`, with `version` in the version registers.
ModbusRegisters encodeRegisters(const ModbusValues& values, std::string_view version);

}  // namespace vzr
