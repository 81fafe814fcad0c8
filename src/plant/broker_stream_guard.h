#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

namespace vzr {

/// What the broker is held to on its way to the MQTT client library.
struct RelayLimits {
  /// The longest MQTT packet the broker may send, its fixed header not
  /// counted. A client that subscribes to nothing gets acknowledgements of a
  /// few bytes; a longer packet ends the connection before any of it reaches
  /// the library, which would otherwise take memory for all of it at once.
  std::uint32_t largestPacket = 4096;
  /// Through TLS the packets cannot be seen: the broker may send a burst of
  /// this many bytes (the handshake and its certificates) ...
  std::uint32_t tlsBurstBytes = 64 * 1024;
  /// ... and, beyond that, this many a second on average (its answers to the
  /// keepalive are a few bytes every few seconds).
  std::uint32_t tlsBytesPerSecond = 256;
  /// The longest wait for the broker's host to take the TCP connection.
  std::chrono::milliseconds connectTimeout{5000};
  /// The longest wait for the client's part of the SOCKS exchange.
  std::chrono::milliseconds greetingTimeout{5000};
};

/// How a connection to the broker ended, or why none could be made.
enum class RelayEnd {
  ClientClosed,     ///< the library closed its side (its own reason)
  NoSuchHost,       ///< the broker's name is not known
  LookupFailed,     ///< the name could not be looked up (no name service)
  Refused,          ///< nothing listens on the broker's port
  Unreachable,      ///< no route to the broker's network or host
  TimedOut,         ///< the broker's host did not take the connection in time
  BrokerClosed,     ///< the broker closed the connection
  BrokerSpeaksTls,  ///< the broker answered a plain connection with TLS
  Oversize,         ///< the broker sent a packet longer than largestPacket
  TlsFlood,         ///< the broker sent more through TLS than the limits allow
};

/// Watches the bytes a broker sends, chunk by chunk as they arrive, and says
/// when they are not to be passed on. Plain: the stream is cut into MQTT
/// packets by their fixed headers, and a header announcing more than
/// largestPacket (or a length MQTT cannot have) is a breach as soon as its
/// length is read, whatever follows; a stream that opens with a TLS record
/// is one too. TLS: a token bucket of tlsBurstBytes filled at
/// tlsBytesPerSecond.
class BrokerStreamGuard {
 public:
  BrokerStreamGuard(bool tls, const RelayLimits& limits, std::int64_t startMs);

  /// What is wrong, with the figure that goes with it (for Oversize the
  /// length announced as far as it was read, for TlsFlood the bytes seen).
  struct Breach {
    RelayEnd end;
    std::uint64_t figure = 0;
  };
  /// Takes the next bytes, received at `nowMs` (steady clock); a breach
  /// when they, or bytes before them, must not reach the client. Once
  /// breached it stays so.
  std::optional<Breach> take(std::span<const std::uint8_t> bytes, std::int64_t nowMs);

 private:
  std::optional<Breach> takePlain(std::span<const std::uint8_t> bytes);
  bool tls_;
  RelayLimits limits_;
  std::optional<Breach> breach_;
  std::uint64_t seen_ = 0;
  // Plain: where in the current packet the stream stands.
  enum class Part { Type, Length, Body } part_ = Part::Type;
  std::uint64_t length_ = 0;
  int lengthBytes_ = 0;
  std::uint64_t bodyLeft_ = 0;
  // TLS: the bucket.
  double tokens_ = 0.0;
  std::int64_t lastMs_ = 0;
};

}  // namespace vzr
