#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"
#include "plant/modbus_map.h"

namespace vzr {

/// Answers whole Modbus TCP requests (as ModbusFramer cuts them) through
/// libmodbus, from a map of the registers that only load() changes: a read
/// gets the registers or the exception the map gives ("illegal data
/// address" beyond it, "illegal data value" for a quantity of 0 or above
/// 125), every other function "illegal function". Used on one thread.
class ModbusResponder {
 public:
  /// A context for `endpoint`, which only listen() uses.
  explicit ModbusResponder(const ModbusEndpoint& endpoint);
  ~ModbusResponder();
  ModbusResponder(const ModbusResponder&) = delete;
  ModbusResponder& operator=(const ModbusResponder&) = delete;

  /// The listening socket on the endpoint (the address reused at once after
  /// a restart), or why it cannot be had, in Russian: a broadcast address
  /// of the machine's networks is told as an address the machine has not.
  Result<int> listen(int backlog);
  /// The registers the next answers give.
  void load(const ModbusRegisters& registers);
  /// Answers `frame` on the connected socket `fd`. False when the
  /// connection must be closed: the frame is not a request, or the answer
  /// could not be handed to the socket whole (a client that does not read).
  bool answer(int fd, std::span<const std::uint8_t> frame);

 private:
  struct Library;
  Library* lib_;
};

}  // namespace vzr
