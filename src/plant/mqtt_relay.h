#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "plant/broker_stream_guard.h"

namespace vzr {

/// How a tunnel ended, with the figure that goes with it (the packet's
/// length for Oversize, the errno for Unreachable, the look-up's error for
/// LookupFailed).
struct RelayOutcome {
  RelayEnd end = RelayEnd::ClientClosed;
  std::uint64_t figure = 0;
};

/// A SOCKS5 proxy on a loopback port of its own through which the MQTT
/// client library reaches the broker, one connection at a time. It looks
/// the broker up and connects to it itself (whatever address the library
/// names), and watches what the broker sends: on a plain connection it cuts
/// the stream into MQTT packets and ends the connection at a packet longer
/// than the limit, before a byte of it is passed on; through TLS it bounds
/// the bytes (RelayLimits). Only a client that knows the relay's one-time
/// user name and password (RFC 1929) is served. The relay works on a thread
/// of its own, which holds what it needs, so a name service that hangs at the
/// exit never holds the program.
class MqttRelay {
 public:
  /// Listens on 127.0.0.1 and starts serving the broker at `host`:`port`;
  /// fails with the reason when it cannot. `tls`: the library speaks TLS
  /// through it.
  static Result<std::unique_ptr<MqttRelay>> open(std::string host, int port, bool tls,
                                                 RelayLimits limits = {});
  /// Stops serving and closes every connection (at once, or when a look-up
  /// under way ends).
  ~MqttRelay();
  MqttRelay(const MqttRelay&) = delete;
  MqttRelay& operator=(const MqttRelay&) = delete;

  /// The loopback port and the credentials the library is to use.
  int port() const;
  const std::string& user() const;
  const std::string& password() const;

  /// How the latest tunnel ended (or failed to be made) since the last call,
  /// if it did: taken once.
  std::optional<RelayOutcome> takeOutcome();

  /// What the relay has done so far.
  struct Stats {
    std::uint64_t tunnels = 0;     ///< tunnels made to the broker
    std::uint64_t refused = 0;     ///< clients without the credentials
    std::uint64_t fromBroker = 0;  ///< bytes passed on from the broker
  };
  Stats stats() const;

 private:
  struct Shared;
  explicit MqttRelay(std::shared_ptr<Shared> shared);
  std::shared_ptr<Shared> shared_;
};

}  // namespace vzr
