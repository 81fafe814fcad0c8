#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "base/result.h"
#include "plant/modbus_feed.h"
#include "plant/modbus_map.h"
#include "window/observers.h"

namespace vzr {

/// Where and how the registers are served.
struct ModbusOptions {
  ModbusEndpoint endpoint;
  /// Connections served at once. When every place is taken, a newcomer
  /// takes the place of the connection idle the longest among those that do
  /// not read (readingTime); when every one reads, it is closed at once.
  int maxClients = 8;
  /// A connection that has had no answer yet keeps its place this long
  /// against newcomers, time to send its first request (a client polling
  /// once a second may connect and wait for its turn), unless it has sent a
  /// part of one. Newcomers meanwhile wait their turn in the system's queue.
  std::chrono::milliseconds newcomerTime{1000};
  /// A connection whose last answer is younger than this reads: no newcomer
  /// takes its place. Bytes of a request not yet whole are not reading.
  std::chrono::milliseconds readingTime{10000};
  /// A connection that sends nothing for this long is closed, so that
  /// clients gone without a word do not keep the places.
  std::chrono::milliseconds idleLimit{60000};
  /// A request begun must be whole within this, else the connection is closed.
  std::chrono::milliseconds frameLimit{2000};
  friend bool operator==(const ModbusOptions&, const ModbusOptions&) = default;
};

/// A read-only Modbus TCP server of the live values (plant/modbus_map):
/// the observers' reports go into the registers on the user-interface
/// thread (ModbusFeed), and a thread of the server's own serves every
/// connection from the newest of them. Nothing it receives reaches the
/// program. The user-interface thread never waits on a client: every socket
/// is non-blocking, and a client that does not take its answers is closed.
class ModbusServer : public FrameObserver,
                     public LinkObserver,
                     public SilenceObserver,
                     public RunObserver {
 public:
  /// Listens on the endpoint at once and starts serving; fails, with the
  /// reason in Russian, when the address cannot be had.
  static Result<std::unique_ptr<ModbusServer>> start(ModbusOptions options, ModbusSources sources);
  /// Stops the thread and closes every connection.
  ~ModbusServer() override;
  ModbusServer(const ModbusServer&) = delete;
  ModbusServer& operator=(const ModbusServer&) = delete;

  void frameDecoded(const FrameReport& frame) override { feed_.frameDecoded(frame); }
  void portChanged(bool open) override { feed_.portChanged(open); }
  void monitorSilent() override { feed_.monitorSilent(); }
  void runStarted(const RunStartReport& start) override { feed_.runStarted(start); }
  void secondTaken(const RunSampleReport& sample) override { feed_.secondTaken(sample); }
  void runStopped(const RunStopReport& stop) override { feed_.runStopped(stop); }

  /// The port listened on (the one chosen when the options asked for 0).
  int port() const { return port_; }
  /// The values the registers hold now.
  const ModbusValues& values() const { return feed_.values(); }

  /// What has happened so far.
  struct Stats {
    std::uint64_t accepted = 0;     ///< connections served
    std::uint64_t refused = 0;      ///< connections closed at once: every place read from
    std::uint64_t evicted = 0;      ///< connections closed to give their place to a newcomer
    std::uint64_t requests = 0;     ///< whole requests received
    std::uint64_t answered = 0;     ///< answers sent (exceptions among them)
    std::uint64_t closedBad = 0;    ///< closed for a frame that was not a request
    std::uint64_t closedIdle = 0;   ///< closed for a silence or a request never finished
    std::uint64_t closedStuck = 0;  ///< closed because an answer could not be sent
    int clients = 0;                ///< connections open now
    /// The processor time the serving thread has taken so far.
    std::chrono::nanoseconds servingCpu{0};
    /// The longest a report took on the user-interface thread.
    std::chrono::nanoseconds longestHandOver{0};
  };
  Stats stats() const;

 private:
  struct Shared;
  ModbusServer(ModbusOptions options, ModbusSources sources);
  std::unique_ptr<Shared> shared_;
  ModbusFeed feed_;
  int port_ = 0;
};

}  // namespace vzr
