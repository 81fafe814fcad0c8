#include "sim/crystal.h"

#include <gtest/gtest.h>

#include <cmath>

#include "link/frame.h"

namespace vzr::sim {
namespace {

// The program's thickness for a frequency, with the crystal's start as reference.
double shownThickness(const CrystalSettings& s, double hz) {
  return thicknessFrom(
      {.freqRef = s.startHz, .freq = hz, .density = s.density, .kgf = s.kgf, .kcal = s.kcal});
}

TEST(SimCrystalThickness, HitsHandWorkedFrequencies) {
  struct Case {
    const char* name;
    CrystalSettings s;
    double angstrom;
    double hz;
  } cases[] = {
      // Above 6 MHz only the linear term counts: 1000 Å * density 2 / (1 * 1) = 2000 Hz.
      {"linear",
       {.startHz = 7e6, .rate = 0, .density = 2.0F, .kgf = 100.0F, .kcal = 1.0F},
       1000.0,
       6998000.0},
      // Geometric factor 50 % halves the quotient: 0.875 Å/Hz, 875 Å = 1000 Hz.
      {"kgf",
       {.startHz = 7e6, .rate = 0, .density = 1.0F, .kgf = 50.0F, .kcal = 1.75F},
       875.0,
       6999000.0},
      // KCAL 0 leaves the nonlinearity: 1.2e6 Hz * 0.2^1.5 = 107331.263 Å at 4.8 MHz.
      {"nonlinear only",
       {.startHz = 6e6, .rate = 0, .density = 1.0F, .kgf = 100.0F, .kcal = 0.0F},
       107331.26291998992,
       4800000.0},
      // d * (1.75 + (d / 6e6)^1.5) = 1750, solved separately: d = 999.998770.
      {"defaults", CrystalSettings{}, 1750.0, 5999000.001229514},
      // The same for 100000 Å: d = 57112.548679.
      {"defaults deep", CrystalSettings{}, 100000.0, 5942887.451321244},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(frequencyForThickness(c.s, c.angstrom), c.hz, 1e-5);
  }
}

TEST(SimCrystalThickness, ProgramSeesTheChosenRate) {
  const CrystalSettings s{
      .startHz = 6000000.0, .rate = 2.5, .density = 1.3F, .kgf = 90.0F, .kcal = 1.75F};
  double previous = s.startHz;
  for (double t : {0.1, 0.5, 1.0, 10.0, 60.0, 600.0, 3600.0}) {
    SCOPED_TRACE(t);
    const double hz = frequencyAfter(s, t);
    EXPECT_LT(hz, previous);
    previous = hz;
    EXPECT_NEAR(shownThickness(s, hz), 2.5 * t, 1e-6);
    // Through a frame, half a count (0.12 Hz, 0.14 Å here) may be lost.
    EXPECT_NEAR(shownThickness(s, frequencyFromCount(countForFrequency(hz))), 2.5 * t, 0.3);
  }
}

TEST(SimCrystalThickness, HeldToWhatAFrameCanCarry) {
  const CrystalSettings defaults;
  EXPECT_EQ(frequencyAfter(defaults, 0.0), 6000000.0);
  EXPECT_EQ(frequencyForThickness(defaults, -10.0), 6000000.0);
  EXPECT_EQ(countForFrequency(frequencyForThickness(defaults, 0.0)), 9446594U);

  // The lowest frequency is reached near 2.4e6 Å; beyond, the crystal stays there.
  EXPECT_EQ(frequencyForThickness(defaults, 1e9), lowestFrequency());
  EXPECT_EQ(countForFrequency(frequencyAfter(defaults, 1e9)), kMaxCount);
  EXPECT_NEAR(lowestFrequency(), 4689182.825481, 1e-6);

  // A start above the range starts at its top (count 0).
  const CrystalSettings high{.startHz = 12e6};
  EXPECT_NEAR(frequencyAfter(high, 0.0), 9378365.371466, 1e-6);
  EXPECT_EQ(countForFrequency(frequencyAfter(high, 0.0)), 0U);
  EXPECT_LT(frequencyAfter(high, 1.0), frequencyAfter(high, 0.0));

  // With no density the program shows no thickness at any frequency, so the
  // crystal keeps its start instead of running to the bottom.
  const CrystalSettings noDensity{.density = 0.0F};
  EXPECT_EQ(frequencyAfter(noDensity, 100.0), 6000000.0);
}

}  // namespace
}  // namespace vzr::sim
