#include "plots/plot_levels.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <limits>

namespace vzr {
namespace {

// A redraw works out ten thousand levels a plot, two divisions each: in
// blocks of a fixed length, which the compiler turns into vector operations.
constexpr std::size_t kBlock = 64;

int atLeastOne(int scale) {
  return scale < 1 ? 1 : scale;
}

// 2400 - span * (v / norm) / scale, as yThick and yRate work it out, in float.
// y - y is 0 for a finite y and NaN for any other, so the sum is the level or
// NaN without a branch. Adding 0 changes no level: y is never -0, nor so near
// 0 that its float is (2400 - a is +0 for a = 2400, else 2^-42 or more away).
float level(double v, double norm, double span, double scale) {
  const double y = 2400.0 - span * (v / norm) / scale;
  return static_cast<float>(y) + static_cast<float>(y - y);
}

template <typename T>
void levels(std::span<const T> log, double norm, double span, double scale, std::span<float> out) {
  const std::size_t n = log.size();
  std::size_t k = 0;
  for (; k + kBlock <= n; k += kBlock) {
    // Copies that alias nothing, so that no check of overlap is needed.
    std::array<T, kBlock> in;
    std::memcpy(in.data(), log.data() + k, sizeof in);
    std::array<float, kBlock> result;
    for (std::size_t j = 0; j < kBlock; ++j)
      result[j] = level(static_cast<double>(in[j]), norm, span, scale);
    std::memcpy(out.data() + k, result.data(), sizeof result);
  }
  for (; k < n; ++k) out[k] = level(static_cast<double>(log[k]), norm, span, scale);
}

void none(std::size_t n, std::span<float> out) {
  for (std::size_t k = 0; k < n; ++k) out[k] = std::numeric_limits<float>::quiet_NaN();
}

}  // namespace

void thicknessLevels(std::span<const std::int32_t> log, int thr, int scaleThick,
                     std::span<float> out) {
  if (thr == 0) return none(log.size(), out);
  levels(log, thr, 1920.0, atLeastOne(scaleThick), out);
}

void rateLevels(std::span<const float> log, double rateScale, int scaleRate, std::span<float> out) {
  if (rateScale == 0.0) return none(log.size(), out);
  levels(log, rateScale, 1200.0, atLeastOne(scaleRate), out);
}

void sampleXs(int first, int scaleTime, std::span<float> out) {
  const double scale = atLeastOne(scaleTime);
  const std::size_t n = out.size();
  std::size_t k = 0;
  const auto x = [&](std::size_t j) {
    return static_cast<float>(16.0 * static_cast<double>(first + static_cast<int>(j)) / scale);
  };
  for (; k + kBlock <= n; k += kBlock) {
    std::array<float, kBlock> result;
    for (std::size_t j = 0; j < kBlock; ++j) result[j] = x(k + j);
    std::memcpy(out.data() + k, result.data(), sizeof result);
  }
  for (; k < n; ++k) out[k] = x(k);
}

}  // namespace vzr
