#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vzr {

/// Event codes of the receive notification. Only kDataReceived is acted on.
inline constexpr int kSerialDataReceived = 2;
/// The device behind the open port went away (a cable or adapter pulled
/// out); the port stays open for the program while the link waits for the
/// device to return.
inline constexpr int kSerialDeviceLost = 101;
/// The lost device is back and the link uses it again.
inline constexpr int kSerialDeviceBack = 102;

/// The one serial channel to the monitor. All calls come from the
/// user-interface thread; the notification is delivered there too, one at a
/// time, once at least four received bytes are held.
class SerialLink {
 public:
  virtual ~SerialLink() = default;

  /// Port number 1..9 for the next open.
  virtual void setPortNumber(std::int16_t port) = 0;
  /// Line settings such as "19200,N,8,1" for the next open; a text that does
  /// not describe a line fails.
  virtual Status setSettings(std::string_view settings) = 0;
  /// Binary input: reads return the received bytes unchanged.
  virtual void setBinaryInput(bool on) = 0;
  /// Opens the port; the failure carries the platform's reason in words.
  virtual Status open() = 0;
  /// Closes the port; closing a closed port does nothing.
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  /// Queues bytes for sending without waiting.
  virtual void write(std::span<const std::uint8_t> bytes) = 0;
  /// Every byte received and not yet read or discarded, oldest first.
  virtual std::vector<std::uint8_t> readAll() = 0;
  /// Empties the receive buffer.
  virtual void discardInput() = 0;
  /// The handler of the receive notification (event code as argument).
  virtual void setNotify(std::function<void(int code)> handler) = 0;
  /// The device a port number stands for, in words for the operator
  /// (e.g. "/dev/ttyUSB0"), or empty when none.
  virtual std::string deviceFor(std::int16_t port) const = 0;
};

}  // namespace vzr
