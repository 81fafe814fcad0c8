#pragma once

#include <optional>
#include <string>

#include "window/controls.h"
#include "window/observers.h"

namespace vzr {

/// Where a crystal's life begins and ends, in Hz. The defaults are the usual
/// figures for 6 MHz crystals: a fresh blank oscillates at 6 MHz, and one is
/// replaced once its frequency has fallen to 5 MHz.
struct CrystalLifeSettings {
  double blankHz = 6000000.0;
  double endOfLifeHz = 5000000.0;
};

/// The remaining life in percent, 0..100: where `frequencyHz` lies between
/// the end-of-life frequency (0 %) and the blank frequency (100 %), held to
/// that range. The settings must have blankHz above endOfLifeHz.
double crystalLifePercent(double frequencyHz, const CrystalLifeSettings& settings);

/// The crystal's remaining life and the layers run on it since the program
/// started, shown as the tooltip of the frequency label `labfreq`. The life
/// follows the last frame in which the crystal oscillated; a layer counts
/// when a run starts it from zero (FREQ_REF taken), not when a stopped run
/// goes on.
class CrystalLife : public FrameObserver, public RunObserver {
 public:
  /// Writes the tooltip of `label` from now on; `settings` as crystalLifePercent needs.
  CrystalLife(Control& label, CrystalLifeSettings settings);

  void frameDecoded(const FrameReport& frame) override;
  void runStarted(const RunStartReport& start) override;
  void secondTaken(const RunSampleReport&) override {}
  void runStopped(const RunStopReport&) override {}

 private:
  void show();
  Control& label_;
  const CrystalLifeSettings settings_;
  std::optional<double> lastOscillatingHz_;
  bool oscillating_ = false;
  int layers_ = 0;
};

/// The tooltip text: "Ресурс кварца: 73 %" (whole percent, rounded down; "нет
/// данных" before any frame with the crystal oscillating, and " (нет
/// генерации)" after the percentage while it does not oscillate), then on a
/// second line "Слоёв на кварце с запуска программы: N".
std::string crystalLifeText(std::optional<double> lifePercent, bool oscillating, int layers);

}  // namespace vzr
