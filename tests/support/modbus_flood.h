#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace vzr::test {

/// The start of a read of one register that is never finished: the header
/// and 4 of the 5 bytes after it (a whole request is 12 bytes).
inline const std::vector<std::uint8_t> kUnfinishedModbusRead{0x00, 0x01, 0x00, 0x00, 0x00, 0x06,
                                                             0x01, 0x04, 0x00, 0x17, 0x00};

/// Clients of a Modbus TCP server on a loopback port that take places and
/// never read, on a thread of their own: the idle ones connect and send
/// nothing, the slow ones send kUnfinishedModbusRead a byte every
/// `byteEvery`. Each connects again as soon as the server closes it. Ended
/// with the object.
class ModbusFlood {
 public:
  ModbusFlood(int port, int idle, int slow, std::chrono::milliseconds byteEvery);
  ~ModbusFlood();
  ModbusFlood(const ModbusFlood&) = delete;
  ModbusFlood& operator=(const ModbusFlood&) = delete;

  /// The connections begun so far, the first ones among them.
  int connects() const { return connects_.load(); }
  /// The connections the server closed so far.
  int closed() const { return closed_.load(); }

 private:
  void run(int port, int idle, int slow, std::chrono::milliseconds byteEvery);
  std::atomic<bool> stop_{false};
  std::atomic<int> connects_{0};
  std::atomic<int> closed_{0};
  std::thread thread_;
};

}  // namespace vzr::test
