#pragma once

#include <cstdint>

namespace vzr::sim {

/// What the simulated crystal is and what is deposited on it.
struct CrystalSettings {
  double startHz = 6000000.0;  ///< frequency with nothing deposited, Hz
  double rate = 2.0;           ///< deposition rate, Å/s
  float density = 1.0F;        ///< g/cm³ of the material, as the operator enters it
  float kgf = 100.0F;          ///< geometric factor, percent
  float kcal = 1.75F;          ///< calibration coefficient
};

/// Lowest frequency a frame can carry (count 16777215), about 4689182.83 Hz.
double lowestFrequency();
/// Highest frequency a frame can carry (count 0), about 9378365.37 Hz.
double highestFrequency();

/// The frequency at which the program, given the start frequency as its
/// reference and the same density, geometric factor and coefficient, computes
/// `angstrom` Å of thickness. The start frequency is first held to the range a
/// frame can carry. A thickness of 0 or less gives the start frequency; one the
/// range cannot reach gives the lowest frequency; settings under which no
/// frequency shows any thickness (density 0 or less) keep the start frequency.
double frequencyForThickness(const CrystalSettings& s, double angstrom);

/// The frequency after `seconds` of deposition at the settings' rate.
double frequencyAfter(const CrystalSettings& s, double seconds);

}  // namespace vzr::sim
