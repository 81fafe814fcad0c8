#include "plots/plot_levels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "plots/plots.h"

namespace vzr {
namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// A level as the one-by-one path takes it: yThick or yRate cast to float.
float oneByOne(const std::optional<double>& y) {
  return y ? static_cast<float>(*y) : kNan;
}

// Equal to the bit, or both not a number.
::testing::AssertionResult sameLevel(float a, float b) {
  if (std::isnan(a) && std::isnan(b)) return ::testing::AssertionSuccess();
  if (std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " against " << b;
}

TEST(PlotLevels, ThicknessLevelsByHand) {
  // 2400 - 1920 * (v / thr) / scale, a scale below 1 taken as 1.
  const std::vector<std::int32_t> log{5000, 0, -10000, 10000, 20000};
  struct Case {
    int thr;
    int scale;
    std::vector<float> levels;
  } cases[] = {
      {10000, 1, {1440, 2400, 4320, 480, -1440}}, {10000, 2, {1920, 2400, 3360, 1440, 480}},
      {10000, 0, {1440, 2400, 4320, 480, -1440}}, {-10000, 1, {3360, 2400, 480, 4320, 6240}},
      {0, 1, {kNan, kNan, kNan, kNan, kNan}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("threshold " + std::to_string(c.thr) + ", scale " + std::to_string(c.scale));
    std::vector<float> out(log.size(), 1.0F);
    thicknessLevels(log, c.thr, c.scale, out);
    for (std::size_t k = 0; k < log.size(); ++k) EXPECT_TRUE(sameLevel(out[k], c.levels[k])) << k;
  }
}

TEST(PlotLevels, RateLevelsByHand) {
  // 2400 - 1200 * (v / rateScale) / scale; a level that is not finite is
  // none, a finite one too large for a float is infinite.
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const std::vector<float> log{5.0F, 2.5F, 0.0F, -5.0F, kNan, kInf, -kInf, 3e38F};
  std::vector<float> out(log.size());
  rateLevels(log, 5.0, 1, out);
  const float byHand[] = {1200, 1800, 2400, 3600, kNan, kNan, kNan, -kInf};
  for (std::size_t k = 0; k < log.size(); ++k) EXPECT_TRUE(sameLevel(out[k], byHand[k])) << k;

  rateLevels(log, 0.0, 1, out);
  for (const float y : out) EXPECT_TRUE(std::isnan(y));
  rateLevels(log, std::numeric_limits<double>::quiet_NaN(), 1, out);
  for (const float y : out) EXPECT_TRUE(std::isnan(y));
}

// Over stretches longer than the blocks the work goes in, and a remainder,
// each level is the very float of the one-by-one path.
TEST(PlotLevels, TheSameBitsAsOneByOne) {
  constexpr std::size_t kCount = 64 * 3 + 37;
  std::vector<std::int32_t> thick(kCount);
  std::vector<float> rate(kCount);
  for (std::size_t k = 0; k < kCount; ++k) {
    const auto i = static_cast<std::int32_t>(k);
    thick[k] = (i * 7919) % 100003 - 50000;
    rate[k] = static_cast<float>(i * 37 % 101 - 50) / 7.0F;
  }
  rate[5] = kNan;
  rate[70] = std::numeric_limits<float>::infinity();
  rate[200] = 3e38F;
  struct Case {
    int thr;
    double rateScale;
    int scale;
  } cases[] = {{10000, 5.0, 1}, {333, 0.7, 3}, {-7, 1e-30, 7}, {32767, 123.456, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("threshold " + std::to_string(c.thr) + ", scale " + std::to_string(c.scale));
    std::vector<float> levels(kCount);
    thicknessLevels(thick, c.thr, c.scale, levels);
    for (std::size_t k = 0; k < kCount; ++k)
      ASSERT_TRUE(sameLevel(levels[k], oneByOne(yThick(thick[k], c.thr, c.scale)))) << k;
    rateLevels(rate, c.rateScale, c.scale, levels);
    for (std::size_t k = 0; k < kCount; ++k)
      ASSERT_TRUE(sameLevel(levels[k], oneByOne(yRate(rate[k], c.rateScale, c.scale)))) << k;
  }
}

TEST(PlotLevels, SampleXs) {
  std::vector<float> xs(3);
  sampleXs(2, 1, xs);
  EXPECT_EQ(xs, (std::vector<float>{32, 48, 64}));
  sampleXs(17, 34, xs);
  EXPECT_EQ(
      xs, (std::vector<float>{8, static_cast<float>(288.0 / 34), static_cast<float>(304.0 / 34)}));
  sampleXs(1, 0, xs);
  EXPECT_EQ(xs, (std::vector<float>{16, 32, 48}));

  std::vector<float> many(64 * 2 + 5);
  sampleXs(9800, 34, many);
  for (std::size_t k = 0; k < many.size(); ++k) {
    const int i = 9800 + static_cast<int>(k);
    ASSERT_EQ(many[k], static_cast<float>(xOf(i, 34))) << i;
  }
}

}  // namespace
}  // namespace vzr
