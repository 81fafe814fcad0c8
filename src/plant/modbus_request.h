#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vzr {

/// The longest Modbus TCP frame: the 7-byte header and a 253-byte request.
inline constexpr std::size_t kModbusMaxFrame = 260;
/// The header before the function code: transaction, protocol, length, unit.
inline constexpr std::size_t kModbusHeader = 7;

/// What the server does with one whole request.
enum class ModbusVerdict {
  Read,             ///< a well-formed read of registers (function 3 or 4): answered from the map
  IllegalValue,     ///< a read of 0 or more than 125 registers: the exception "illegal data value"
  IllegalFunction,  ///< any other function, writes among them: the exception "illegal function"
  Close,            ///< not a Modbus request: the connection is closed
};

/// Judges one whole frame as ModbusFramer hands it out: function 3 and 4
/// with exactly an address and a quantity of 1..125 are read (the map
/// itself answers an address it does not hold); function codes 1..127 else
/// are illegal functions, whatever follows them; function 0 and codes from
/// 128 up (exception replies, not requests) close the connection.
ModbusVerdict judgeModbusRequest(std::span<const std::uint8_t> frame);

/// Splits what one connection receives into whole frames by their header.
/// A header that is not Modbus TCP's (protocol identifier other than 0, a
/// length below 2 or beyond the longest frame) leaves the framer broken:
/// the connection is then closed, since nothing after it can be trusted.
class ModbusFramer {
 public:
  /// Appends received bytes.
  void take(std::span<const std::uint8_t> bytes);
  /// The next whole frame, removed from what is held; empty when none is
  /// whole yet or the framer is broken.
  std::vector<std::uint8_t> next();
  /// A bad header was seen.
  bool broken() const { return broken_; }
  /// Bytes of a frame not yet whole are held.
  bool partial() const { return !held_.empty(); }

 private:
  std::vector<std::uint8_t> held_;
  bool broken_ = false;
};

}  // namespace vzr
