#include "sim/crystal.h"

#include <algorithm>
#include <cmath>

#include "link/frame.h"

namespace vzr::sim {

double lowestFrequency() {
  return frequencyFromCount(kMaxCount);
}

double highestFrequency() {
  return frequencyFromCount(0);
}

double frequencyForThickness(const CrystalSettings& s, double angstrom) {
  const double lo = lowestFrequency();
  const double f0 = std::isfinite(s.startHz) ? std::clamp(s.startHz, lo, highestFrequency()) : lo;
  const auto thickness = [&](double f) {
    return thicknessFrom(
        {.freqRef = f0, .freq = f, .density = s.density, .kgf = s.kgf, .kcal = s.kcal});
  };
  if (!(angstrom > 0.0)) return f0;
  const double deepest = thickness(lo);
  if (!(deepest > 0.0)) return f0;
  if (angstrom >= deepest) return lo;
  // The thickness grows as the frequency falls below the reference, so the
  // bracket [a, b] always holds the answer: thickness(a) > target >= thickness(b).
  double a = lo;
  double b = f0;
  for (int i = 0; i < 200 && b - a > 1e-7; ++i) {
    const double mid = 0.5 * (a + b);
    if (thickness(mid) > angstrom) {
      a = mid;
    } else {
      b = mid;
    }
  }
  return 0.5 * (a + b);
}

double frequencyAfter(const CrystalSettings& s, double seconds) {
  return frequencyForThickness(s, s.rate * seconds);
}

}  // namespace vzr::sim
