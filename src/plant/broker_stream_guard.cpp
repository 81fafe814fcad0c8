/*
 * Judges a broker's bytes as they arrive, either by cutting them into MQTT packets or, under TLS,
 * by their amount against a token bucket. take() chooses the way and keeps the first breach, which
 * it then returns for every later chunk. The packet position lives in members, so a header or a
 * body may be split anywhere between chunks.
 */
#include "plant/broker_stream_guard.h"

#include <algorithm>

namespace vzr {
namespace {

// The first byte of a TLS record: an alert or a handshake. Read as MQTT it
// would be a CONNECT, which no broker sends.
bool opensTlsRecord(std::uint8_t b) {
  return b == 0x15 || b == 0x16;
}

// MQTT's remaining length takes at most four bytes of seven bits.
constexpr int kLongestLengthBytes = 4;

}  // namespace

BrokerStreamGuard::BrokerStreamGuard(bool tls, const RelayLimits& limits, std::int64_t startMs)
    : tls_(tls), limits_(limits), tokens_(limits.tlsBurstBytes), lastMs_(startMs) {}

std::optional<BrokerStreamGuard::Breach> BrokerStreamGuard::take(
    std::span<const std::uint8_t> bytes, std::int64_t nowMs) {
  if (breach_) return breach_;
  if (tls_) {
    const double burst = limits_.tlsBurstBytes;
    const auto elapsed = static_cast<double>(std::max<std::int64_t>(nowMs - lastMs_, 0));
    // At 256 bytes a second, 500 ms give back 128 tokens, and a long quiet never saves up more
    // than the burst.
    tokens_ = std::min(burst, tokens_ + elapsed * limits_.tlsBytesPerSecond / 1000.0);
    // Never moves back: a time earlier than the last one earns nothing, and no stretch of time is
    // paid for twice.
    lastMs_ = std::max(lastMs_, nowMs);
    seen_ += bytes.size();
    if (static_cast<double>(bytes.size()) > tokens_) {
      breach_ = Breach{RelayEnd::TlsFlood, seen_};
      return breach_;
    }
    tokens_ -= static_cast<double>(bytes.size());
    return std::nullopt;
  }
  breach_ = takePlain(bytes);
  return breach_;
}

std::optional<BrokerStreamGuard::Breach> BrokerStreamGuard::takePlain(
    std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    switch (part_) {
      case Part::Type:
        // Tested on the first byte of the whole stream only, and before it is counted, so seen_ is
        // still 0.
        if (seen_ == 0 && opensTlsRecord(bytes[i])) return Breach{RelayEnd::BrokerSpeaksTls, 0};
        part_ = Part::Length;
        length_ = 0;
        lengthBytes_ = 0;
        ++i;
        ++seen_;
        break;
      case Part::Length: {
        const std::uint8_t b = bytes[i++];
        ++seen_;
        // The lowest seven bits come first: 0x80 0x20 gives 32 << 7 = 4096, which a limit of 4096
        // still lets through; 0x81 0x20 gives 4097 and is a breach.
        length_ |= std::uint64_t(b & 0x7F) << (7 * lengthBytes_);
        ++lengthBytes_;
        const bool more = (b & 0x80) != 0;
        // Further length bytes can only add to the value, so a part already above the limit is
        // enough to decide.
        if (length_ > limits_.largestPacket || (more && lengthBytes_ == kLongestLengthBytes))
          return Breach{RelayEnd::Oversize, length_};
        if (!more) {
          bodyLeft_ = length_;
          part_ = bodyLeft_ == 0 ? Part::Type : Part::Body;
        }
        break;
      }
      case Part::Body: {
        // Takes what this chunk holds of the body; bodyLeft_ carries the rest over to the next
        // call.
        const std::uint64_t n = std::min<std::uint64_t>(bodyLeft_, bytes.size() - i);
        i += static_cast<std::size_t>(n);
        seen_ += n;
        bodyLeft_ -= n;
        if (bodyLeft_ == 0) part_ = Part::Type;
        break;
      }
    }
  }
  return std::nullopt;
}

}  // namespace vzr
