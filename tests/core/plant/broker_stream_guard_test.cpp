#include "plant/broker_stream_guard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vzr {
namespace {

std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The stream fed to a plain guard in pieces of `step` bytes; the breach, if any.
std::optional<BrokerStreamGuard::Breach> plain(const std::string& stream, std::size_t step,
                                               std::uint32_t largest = 4096) {
  RelayLimits limits;
  limits.largestPacket = largest;
  BrokerStreamGuard g(false, limits, 0);
  for (std::size_t i = 0; i < stream.size(); i += step) {
    const auto b = g.take(bytes(stream.substr(i, step)), 0);
    if (b) return b;
  }
  return std::nullopt;
}

std::string packet(char type, std::size_t length) {
  std::string p(1, type);
  std::size_t n = length;
  do {
    char b = static_cast<char>(n & 0x7F);
    n >>= 7;
    if (n > 0) b = static_cast<char>(b | 0x80);
    p += b;
  } while (n > 0);
  return p + std::string(length, 'x');
}

TEST(BrokerStreamGuard, CutsTheStreamIntoPacketsHoweverItArrives) {
  const std::string connack = std::string{'\x20', '\x02', '\x00', '\x00'};
  const std::string pingresp = std::string{'\xD0', '\x00'};
  // A packet of exactly the limit, whose length takes two bytes, between small ones.
  const std::string stream = connack + pingresp + packet('\x40', 4096) + pingresp + connack;
  struct Case {
    const char* what;
    std::string stream;
    std::uint32_t largest;
    std::optional<RelayEnd> end;
    std::uint64_t figure;
  } cases[] = {
      {"answers and a packet of the limit", stream, 4096, std::nullopt, 0},
      {"a packet one byte over", connack + packet('\x30', 4097), 4096, RelayEnd::Oversize, 4097},
      // Seen at the second length byte, before the rest is read.
      {"the most MQTT can say", connack + std::string{'\x30', '\xFF', '\xFF', '\xFF', '\x7F'}, 4096,
       RelayEnd::Oversize, 16383},
      {"a length of five bytes", std::string{'\x30', '\x80', '\x80', '\x80', '\x80', '\x01'},
       1u << 30, RelayEnd::Oversize, 0},
      {"a TLS alert", std::string{'\x15', '\x03', '\x03', '\x00', '\x02', '\x02', '\x28'}, 4096,
       RelayEnd::BrokerSpeaksTls, 0},
      {"a TLS handshake", std::string{'\x16', '\x03', '\x01', '\x00', '\x05'}, 4096,
       RelayEnd::BrokerSpeaksTls, 0},
      // Within the stream the same byte is a packet's type like any other.
      {"0x16 after the first packet", connack + std::string{'\x16', '\x00'}, 4096, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::size_t step : {std::size_t{1}, std::size_t{3}, c.stream.size()}) {
      SCOPED_TRACE(step);
      const auto b = plain(c.stream, step, c.largest);
      ASSERT_EQ(b.has_value(), c.end.has_value());
      if (!b) continue;
      EXPECT_EQ(b->end, *c.end);
      EXPECT_EQ(b->figure, c.figure);
    }
  }
}

TEST(BrokerStreamGuard, ABreachStays) {
  BrokerStreamGuard g(false, RelayLimits{}, 0);
  ASSERT_TRUE(g.take(bytes(packet('\x30', 5000).substr(0, 3)), 0));
  EXPECT_TRUE(g.take(bytes(std::string{'\xD0', '\x00'}), 0));
}

TEST(BrokerStreamGuard, ThroughTlsABurstThenAFewBytesASecond) {
  RelayLimits limits;
  limits.tlsBurstBytes = 1000;
  limits.tlsBytesPerSecond = 100;
  BrokerStreamGuard g(true, limits, 0);
  const std::string kb(1000, 'x');
  // The handshake takes the whole burst.
  EXPECT_FALSE(g.take(bytes(kb), 0));
  // 5 s later 500 bytes are back, and no more.
  EXPECT_FALSE(g.take(bytes(kb.substr(0, 500)), 5000));
  const auto b = g.take(bytes(kb.substr(0, 1)), 5000);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->end, RelayEnd::TlsFlood);
  EXPECT_EQ(b->figure, 1501U);
}

TEST(BrokerStreamGuard, ThroughTlsTheBucketHoldsNoMoreThanTheBurst) {
  RelayLimits limits;
  limits.tlsBurstBytes = 1000;
  limits.tlsBytesPerSecond = 100;
  BrokerStreamGuard g(true, limits, 0);
  // A day of quiet saves up no more than the burst.
  EXPECT_FALSE(g.take(bytes(std::string(1000, 'x')), 86400000));
  EXPECT_TRUE(g.take(bytes(std::string(1, 'x')), 86400000));
}

}  // namespace
}  // namespace vzr
