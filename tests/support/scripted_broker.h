#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "base/result.h"

namespace vzr::test {

/// One connection to a ScriptedBroker, as its script sees it. Every call
/// gives up when the broker is being stopped.
class BrokerConnection {
 public:
  BrokerConnection(int fd, const std::atomic<bool>& stop) : fd_(fd), stop_(stop) {}
  /// The next whole MQTT packet (fixed header included) within `ms`; empty
  /// when the peer closed, sent something that is no packet, or `ms` passed.
  std::string readPacket(int ms = 5000);
  /// Sends all of `bytes`; false when the peer is gone.
  bool send(std::string_view bytes);
  /// Sends up to `n` zero bytes as fast as the peer takes them and returns how
  /// many went out before it closed or 10 s passed.
  std::uint64_t sendZeros(std::uint64_t n);
  /// Waits until the peer closes or `ms` pass; true when it closed.
  bool waitClosed(int ms);

 private:
  bool readExactly(std::string& out, std::size_t n, int ms);
  int fd_;
  const std::atomic<bool>& stop_;
};

/// A loopback TCP server that plays a broker by a script, for the peers a
/// real broker never is: one that refuses, answers with rubbish or with a
/// packet of hundreds of megabytes. Connections are taken one at a time, in
/// order, on a thread of its own; each is closed when its script returns.
class ScriptedBroker {
 public:
  /// What is done with connection `index` (counted from 0).
  using Script = std::function<void(BrokerConnection&, int index)>;
  static Result<std::unique_ptr<ScriptedBroker>> start(Script script);
  ~ScriptedBroker();
  ScriptedBroker(const ScriptedBroker&) = delete;
  ScriptedBroker& operator=(const ScriptedBroker&) = delete;

  int port() const { return port_; }
  /// Connections taken so far.
  int connections() const { return connections_.load(); }

  /// The CONNACK of MQTT 3.1.1 with `code` (0: accepted, 4: bad user name or
  /// password, 5: not authorised).
  static std::string connack(int code);

 private:
  ScriptedBroker() = default;
  void serve();
  Script script_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

/// The resident set of process `pid` (0: this one) and its peak, in bytes,
/// from /proc/PID/status (VmRSS, VmHWM); 0 when it cannot be read.
struct ResidentMemory {
  std::uint64_t now = 0;
  std::uint64_t peak = 0;
};
ResidentMemory residentMemory(int pid = 0);

}  // namespace vzr::test
