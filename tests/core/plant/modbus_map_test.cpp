/*
 * Checks the pure conversions behind the Modbus server: the listening address read from text, and
 * numbers turned into 16-bit registers. The encoding tests first fix each conversion alone, with
 * exact words, then encodeRegisters as a whole, with each value looked up at its address. Values
 * that do not fit or are unknown have a defined result for each kind of register, NaN, an infinity
 * or a held limit, because a client sees only the bits.
 */
#include "plant/modbus_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace vzr {
namespace {

using Words = std::array<std::uint16_t, 2>;

// The reverse of floatRegisters: joins the word at the address, as the high half, with the one
// after it.
float floatOf(const ModbusRegisters& r, int at) {
  const std::uint32_t bits =
      std::uint32_t{r[static_cast<std::size_t>(at)]} << 16 | r[static_cast<std::size_t>(at) + 1];
  float f = 0;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

TEST(ModbusEndpoint, ReadsAPortAndAnIpv4AddressWithIt) {
  struct Case {
    const char* text;
    ModbusEndpoint endpoint;
  } cases[] = {
      {"1502", {"127.0.0.1", 1502}},
      {"0.0.0.0:1502", {"0.0.0.0", 1502}},
      {"192.168.10.20:502", {"192.168.10.20", 502}},
      {"127.0.0.1:65535", {"127.0.0.1", 65535}},
      {"10.0.0.1:1", {"10.0.0.1", 1}},
      // Next to the addresses no client can connect to: the last below
      // multicast, the first above it (the system tells if it has one).
      {"223.255.255.254:502", {"223.255.255.254", 502}},
      {"240.0.0.1:502", {"240.0.0.1", 502}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto e = parseModbusEndpoint(c.text);
    ASSERT_TRUE(e.ok()) << e.failure().message;
    EXPECT_EQ(*e, c.endpoint);
  }
  for (const char* bad : {"",
                          "0",
                          "65536",
                          "-1",
                          "+502",
                          " 502",
                          "502 ",
                          "plc:502",
                          ":502",
                          "1.2.3:502",
                          "1.2.3.4.5:502",
                          "256.1.1.1:502",
                          "1.2.3.-4:502",
                          "1..3.4:502",
                          "1.2.3.4:",
                          "1.2.3.4:0",
                          "[::1]:502",
                          "::1:502",
                          "0001.2.3.4:502",
                          "010.0.0.5:502",
                          "10.0.0.05:502",
                          "0.1.2.3:502",
                          "255.255.255.255:502",  // broadcast and multicast: nothing connects
                          "224.0.0.0:502",
                          "224.0.0.1:1502",
                          "239.255.255.250:502",
                          "230.1.2.3:502"}) {
    SCOPED_TRACE(bad);
    const auto e = parseModbusEndpoint(bad);
    ASSERT_FALSE(e.ok());
    // One message serves each refusal and ends with the text as given, so the user sees what was
    // read.
    EXPECT_EQ(e.failure().message,
              std::string("--modbus expects [ADDRESS:]PORT with an IPv4 address and a port from 1 "
                          "to 65535, got \"") +
                  bad + "\"");
  }
}

TEST(ModbusEncoding, FloatsAndIntegersHighWordFirst) {
  // 6000000 is 0x4AB71B00 in single precision; the high half goes into the lower address.
  EXPECT_EQ(floatRegisters(6e6), (Words{0x4AB7, 0x1B00}));
  EXPECT_EQ(floatRegisters(-2.5), (Words{0xC020, 0x0000}));
  EXPECT_EQ(floatRegisters(1.0), (Words{0x3F80, 0x0000}));
  // 0.01 Hz is below a float's step at 6 MHz: the nearest single is 5987654.5.
  EXPECT_EQ(floatRegisters(5987654.32), (Words{0x4AB6, 0xBA8D}));
  // Beyond the largest single, about 3.4e38, the value becomes an infinity with its sign kept.
  EXPECT_EQ(floatRegisters(1e40), (Words{0x7F80, 0x0000}));
  EXPECT_EQ(floatRegisters(-1e40), (Words{0xFF80, 0x0000}));
  for (const auto none :
       {std::optional<double>(), std::optional<double>(std::numeric_limits<double>::quiet_NaN())}) {
    // Checked by bit pattern, since many patterns are NaN and the exact one is left open. A
    // missing value and a NaN handed in are encoded alike.
    const Words w = floatRegisters(none);
    EXPECT_EQ(w[0] & 0x7F80, 0x7F80);      // exponent all ones
    EXPECT_NE((w[0] & 0x007F) | w[1], 0);  // and a mantissa: NaN, not an infinity
  }
  // 598765432 is 0x23B06F78; integers use the same word order as floats.
  EXPECT_EQ(u32Registers(598765432), (Words{0x23B0, 0x6F78}));
  EXPECT_EQ(u32Registers(0xFFFFFFFFU), (Words{0xFFFF, 0xFFFF}));
}

TEST(ModbusEncoding, TheFrequencyInHundredthsOfAHertz) {
  // The ties are exact in binary: 1.125 Hz is 112.5 hundredths and goes down to 112, 1.375 Hz is
  // 137.5 and goes up to 138. Negative and NaN give 0. 5e7 Hz would be 5000000000, above the
  // 4294967295 that 32 bits hold, so it stays at that limit.
  struct Case {
    double hz;
    std::uint32_t centi;
  } cases[] = {
      {5987654.32, 598765432U},
      {6000000.0, 600000000U},
      {1.125, 112U},  // halves to even
      {1.375, 138U},
      {0.0, 0U},
      {-3.0, 0U},
      {std::numeric_limits<double>::quiet_NaN(), 0U},
      {5e7, 0xFFFFFFFFU},  // beyond 32 bits: held
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hz);
    EXPECT_EQ(centiHertz(c.hz), c.centi);
  }
}

TEST(ModbusEncoding, VersionAsThreeNumbers) {
  // Each part stands alone: an unreadable "x" gives 0 and the parts after it are still read,
  // missing parts are 0, a fourth is dropped, and 70000 is held at 65535.
  struct Case {
    const char* text;
    std::array<std::uint16_t, 3> parts;
  } cases[] = {
      {"0.1.0", {0, 1, 0}},   {"2.10.3", {2, 10, 3}},       {"1.2", {1, 2, 0}},
      {"x.5.7", {0, 5, 7}},   {"70000.1.1", {65535, 1, 1}}, {"", {0, 0, 0}},
      {"1.2.3.4", {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(versionRegisters(c.text), c.parts);
  }
}

TEST(ModbusEncoding, EveryValueAtItsAddress) {
  // The values differ from one another, so two swapped addresses cannot pass unnoticed. The
  // seconds at the mean rate are left unset on purpose, to see the gap arrive as NaN.
  ModbusValues v;
  v.frequencyHz = 5987654.32;
  v.thicknessA = 123.25;
  v.rateAps = 2.5;
  v.thresholdA = 1000;
  v.toGoA = 876.75;
  v.secondsAtRate = 350.7;
  v.thicknessWhenShownA = 123.5;
  v.crystalLifePercent = 98.75;
  v.frames = 70000;
  v.layer = 17;
  v.status = modbus_status::kOscillating | modbus_status::kPortOpen;
  const ModbusRegisters r = encodeRegisters(v, "3.4.5");
  namespace reg = modbus_reg;
  // Singles near 6 MHz are 0.5 apart, so .32 arrives as .5.
  EXPECT_EQ(floatOf(r, reg::kFrequencyHz), 5987654.5F);
  EXPECT_EQ(floatOf(r, reg::kThicknessA), 123.25F);
  EXPECT_EQ(floatOf(r, reg::kRateAps), 2.5F);
  EXPECT_EQ(floatOf(r, reg::kThresholdA), 1000.0F);
  EXPECT_EQ(floatOf(r, reg::kToGoA), 876.75F);
  EXPECT_EQ(floatOf(r, reg::kSecondsAtRate), 350.7F);
  EXPECT_TRUE(std::isnan(floatOf(r, reg::kSecondsAtMeanRate)));
  EXPECT_EQ(floatOf(r, reg::kThicknessWhenShownA), 123.5F);
  EXPECT_EQ(floatOf(r, reg::kCrystalLifePercent), 98.75F);
  // The integer pair keeps the hundredths that the float loses: 598765432 for 5987654.32 Hz.
  EXPECT_EQ(r[reg::kFrequencyCentiHz], 0x23B0);
  EXPECT_EQ(r[reg::kFrequencyCentiHz + 1], 0x6F78);
  EXPECT_EQ(r[reg::kFrameCounter], 1);  // 70000 = 0x0001'1170
  EXPECT_EQ(r[reg::kFrameCounter + 1], 0x1170);
  EXPECT_EQ(r[reg::kLayer], 17);
  // The bit between the two that are set is the running one, which was not given.
  EXPECT_EQ(r[reg::kStatus], 0b101);
  EXPECT_EQ(r[reg::kVersionMajor], 3);
  EXPECT_EQ(r[reg::kVersionMinor], 4);
  EXPECT_EQ(r[reg::kVersionPatch], 5);
  // Nine floats take 18 registers, the integer frequency and the counter two each, then layer,
  // status and three version numbers: 27. A new value changes this size, and clients rely on the
  // addresses already in use.
  EXPECT_EQ(r.size(), std::size_t{27});
}

}  // namespace
}  // namespace vzr
