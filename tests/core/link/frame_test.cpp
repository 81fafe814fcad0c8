#include "link/frame.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

namespace vzr {
namespace {

TEST(FrameBytes, EncodeAndDecodeAreInverse) {
  // Status first, then the count most significant byte first, worked out by hand.
  struct Case {
    Frame frame;
    std::array<std::uint8_t, 4> bytes;
  } cases[] = {
      {{0x04, 0x123456}, {0x04, 0x12, 0x34, 0x56}},
      {{0x00, 0}, {0x00, 0x00, 0x00, 0x00}},
      {{0xFB, kMaxCount}, {0xFB, 0xFF, 0xFF, 0xFF}},
      {{kGenerationBit, 9446594}, {0x04, 0x90, 0x24, 0xC2}},  // 144 * 65536 + 36 * 256 + 194
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame.count);
    EXPECT_EQ(encodeFrame(c.frame), c.bytes);
    const auto decoded = decodeFrame(c.bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->status, c.frame.status);
    EXPECT_EQ(decoded->count, c.frame.count);
  }
  // A frame carries 24 bits of count: what lies above them is not sent.
  EXPECT_EQ(encodeFrame({0x04, 0x01000001}), (std::array<std::uint8_t, 4>{0x04, 0x00, 0x00, 0x01}));
}

TEST(FrameCount, InvertsTheFrequencyFormula) {
  // count = 49996000 * 3147109 / f - 2^24, worked out by hand and rounded.
  struct Case {
    double hz;
    std::uint32_t count;
  } cases[] = {
      {6000000.0, 9446594},  // 9446594.26
      {7000000.0, 5700336},  // 5700335.65
      {5000000.0, 14691356},  {9000000.0, 705324},
      {9378365.37, 0},  // just below the top of the range: -0.008 rounds to 0
      {10000000.0, 0},        {4689182.0, kMaxCount},
      {1000000.0, kMaxCount}, {0.0, kMaxCount},
      {-5.0, kMaxCount},      {std::numeric_limits<double>::quiet_NaN(), kMaxCount},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hz);
    EXPECT_EQ(countForFrequency(c.hz), c.count);
  }
}

TEST(FrameCount, RoundTripStaysWithinHalfACount) {
  // One count is f / (2^24 + count) Hz wide, about 0.23 Hz at 6 MHz.
  for (double hz = 4700000.0; hz < 9370000.0; hz += 123456.789) {
    SCOPED_TRACE(hz);
    const std::uint32_t count = countForFrequency(hz);
    const double step = hz / (16777216.0 + count);
    EXPECT_NEAR(frequencyFromCount(count), hz, 0.5 * step + 1e-9);
  }
}

// The thickness grows as (ref - f) (q + ((6 MHz - f) / 6 MHz)^1.5) with
// q = KGF / 100 * K / density; the cases pick f where the power is exact.
TEST(FrequencyAtThickness, IsWhereTheLayerReachesTheThickness) {
  struct Case {
    const char* name;
    ThicknessInputs in;  // freq is not read
    double thicknessA;
    std::optional<double> hz;
  } cases[] = {
      // 600000 * (1 + 0.25^1.5) = 600000 * 1.125
      {"far below the blank", {5100000.0, 0.0, 1.0F, 100.0F, 1.0F}, 675000.0, 4500000.0},
      // 60000 * (1 + 0.16^1.5) = 60000 * 1.064
      {"near", {5100000.0, 0.0, 1.0F, 100.0F, 1.0F}, 63840.0, 5040000.0},
      // q = 0.5 * 4 / 2 is 1 again
      {"other factors, same quotient", {5100000.0, 0.0, 2.0F, 50.0F, 4.0F}, 675000.0, 4500000.0},
      // q = 0: 600000 * 0.125
      {"no calibration", {5100000.0, 0.0, 1.0F, 100.0F, 0.0F}, 75000.0, 4500000.0},
      // from above the blank: 160000 * (1 + 0.01^1.5) = 160000 * 1.001
      {"above the blank", {6100000.0, 0.0, 1.0F, 100.0F, 1.0F}, 160160.0, 5940000.0},
      // at 0 Hz the layer has 100000 * (1 + 1) = 200000 Å
      {"reached at 0 Hz exactly", {100000.0, 0.0, 1.0F, 100.0F, 1.0F}, 200000.0, 0.0},
      {"never reached", {100000.0, 0.0, 1.0F, 100.0F, 1.0F}, 300000.0, 0.0},
      {"nothing to deposit", {5100000.0, 0.0, 1.0F, 100.0F, 1.0F}, 0.0, 5100000.0},
      {"no density", {5100000.0, 0.0, 0.0F, 100.0F, 1.0F}, 1000.0, std::nullopt},
      {"negative factor", {5100000.0, 0.0, 1.0F, -100.0F, 1.0F}, 1000.0, std::nullopt},
      {"no reference", {0.0, 0.0, 1.0F, 100.0F, 1.0F}, 1000.0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hz = frequencyAtThickness(c.in, c.thicknessA);
    ASSERT_EQ(hz.has_value(), c.hz.has_value());
    if (hz) {
      EXPECT_NEAR(*hz, *c.hz, 0.01);
    }
  }
}

}  // namespace
}  // namespace vzr
