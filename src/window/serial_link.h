#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vzr {

/// What the serial link tells the program, on the user-interface thread.
enum class SerialEvent {
  /// At least four received bytes are held (a frame, as a rule).
  DataReceived,
  /// The device behind the open port went away (a cable or adapter pulled
  /// out); the port stays open for the program while the link waits for the
  /// device to return.
  DeviceLost,
  /// The lost device is back and the link uses it again.
  DeviceBack,
};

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
  /// Opens the port; the failure carries the platform's reason in words.
  virtual Status open() = 0;
  /// Closes the port; closing a closed port does nothing.
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  /// Queues bytes for sending without waiting.
  virtual void write(std::span<const std::uint8_t> bytes) = 0;
  /// Every byte received and not yet read or discarded, oldest first, as it
  /// came off the line (the input is always binary).
  virtual std::vector<std::uint8_t> readAll() = 0;
  /// Empties the receive buffer.
  virtual void discardInput() = 0;
  /// The handler of the link's events.
  virtual void setNotify(std::function<void(SerialEvent event)> handler) = 0;
  /// The device a port number stands for, in words for the operator
  /// (e.g. "/dev/ttyUSB0"), or empty when none.
  virtual std::string deviceFor(std::int16_t port) const = 0;
};

}  // namespace vzr
