#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "crystal/crystal_history.h"
#include "window/controls.h"
#include "window/observers.h"

namespace vzr {

/// Where a crystal's life begins and ends, in Hz. The defaults are the usual
/// figures for 6 MHz crystals: a fresh blank oscillates at 6 MHz, and one is
/// replaced once its frequency has fallen to 5 MHz.
struct CrystalLifeSettings {
  double blankHz = 6000000.0;
  double endOfLifeHz = 5000000.0;
  /// A crystal is taken as new when, outside a run, its frequency comes to
  /// within this of blankHz (defaultNewMarginHz unless set).
  double newMarginHz = 20000.0;
};

/// The new-crystal margin when none is set: 2 % of the span from the
/// end-of-life to the blank frequency (20000 Hz for 6 and 5 MHz). A fresh
/// crystal oscillates somewhat off its nominal blank frequency, and this
/// still takes it in, while a crystal must have lost 2.5 % of its life
/// before a rise back counts as a new one.
double defaultNewMarginHz(double blankHz, double endOfLifeHz);

/// How long, in ms on the steady clock, a crystal must oscillate within the
/// margin of the blank frequency, outside a run, before it is taken as new:
/// a burst of wrong counts is no new crystal.
inline constexpr std::int64_t kNewCrystalHoldMs = 3000;

/// The remaining life in percent, 0..100: where `frequencyHz` lies between
/// the end-of-life frequency (0 %) and the blank frequency (100 %), held to
/// that range. The settings must have blankHz above endOfLifeHz.
double crystalLifePercent(double frequencyHz, const CrystalLifeSettings& settings);

/// What the tooltip tells.
struct CrystalLifeView {
  std::optional<double> lifePercent;  ///< none before a frame with the crystal oscillating
  bool oscillating = false;
  int layersSinceStart = 0;
  int layers = 0;           ///< on the crystal, across starts
  double depositedA = 0.0;  ///< on the crystal, across starts, Å
  /// The current layer, before its start, needs more of the crystal's
  /// frequency than is left above the end of its life.
  struct Shortfall {
    int layer = 0;
    double toGoA = 0.0;     ///< the thickness still to deposit
    double neededHz = 0.0;  ///< the fall of the frequency that takes
    /// The layer would not reach its threshold even at 0 Hz: it needs more than neededHz.
    bool neededAtLeast = false;
    double leftHz = 0.0;  ///< the frequency above the end of life
  };
  std::optional<Shortfall> shortfall;
};

/// The crystal's remaining life, the layers run on it and the thickness
/// deposited on it, shown as the tooltip of the frequency label `labfreq`,
/// and with no run going a warning when the current layer is not expected
/// to fit in the life left: when the frequency at which it would reach its
/// threshold (the frame's StartNeeds) lies below the end-of-life frequency.
/// The life follows the last frame in which the crystal oscillated; a layer
/// counts when a run starts it from zero (never started before), not when a
/// stopped run goes on; a run adds what it deposited (its thickness at the
/// stop less that at the start) when that is a number above 0 that keeps
/// the total within kMostDepositedA (depositedWith); the layer count stops
/// at kMostCrystalLayers.
///
/// The history (layers and thickness) carries over program starts through
/// a CrystalHistoryFile. A new crystal sets it (and the layers since the
/// program started) to zero: outside a run, the crystal oscillates within
/// newMarginHz of blankHz for kNewCrystalHoldMs (every frame in between
/// so), once its frequency has been below
/// blankHz - 1.25 newMarginHz (the history's `fallen`, kept across starts).
/// A frame without oscillation, at 0 Hz, during a run or outside the band
/// starts the wait afresh, and a frequency that came into the band during a
/// run does not count until it has left the band below it or stopped
/// oscillating; so no crystal is taken as new by noise, by a run (nobody
/// changes one while material goes down) or by a stopped crystal. The file is written when a layer
/// starts from zero, at every stop, at a new crystal, and when the crystal is first seen fallen
/// outside a run (a fall during a run is written at its stop).
class CrystalLife : public FrameObserver, public RunObserver {
 public:
  /// Writes the tooltip of `label` from now on; `settings` as
  /// crystalLifePercent needs, with a margin below half their span. It
  /// starts from `history` and hands every change to `file`, when given.
  CrystalLife(Control& label, CrystalLifeSettings settings, CrystalHistory history = {},
              CrystalHistoryFile* file = nullptr);

  void frameDecoded(const FrameReport& frame) override;
  void runStarted(const RunStartReport& start) override;
  void secondTaken(const RunSampleReport&) override {}
  void runStopped(const RunStopReport& stop) override;
  /// Adds what a run cut short by the end of the program deposited
  /// (`thicknessA`, when positive): a run without a stop added nothing, yet
  /// its material is on the crystal. The start after it calls this once.
  void addCutRunDeposit(double thicknessA);

  const CrystalHistory& history() const { return history_; }

 private:
  void track(const FrameReport& frame);
  void save();
  void show();
  Control& label_;
  const CrystalLifeSettings settings_;
  CrystalHistory history_;
  CrystalHistoryFile* const file_;
  std::optional<double> lastOscillatingHz_;
  bool oscillating_ = false;
  int layersSinceStart_ = 0;
  std::optional<std::int64_t> inBandSinceMs_;  // the wait for a new crystal
  // The frequency came into the band during a run and has stayed there
  // oscillating: no crystal was changed.
  bool roseInRun_ = false;
  std::optional<double> runStartA_;  // the thickness at the start of the run going on
  double runDepositA_ = 0.0;         // what it has deposited so far
  std::optional<StartNeeds> needs_;  // of the current layer, with no run going
  int lastLayer_ = 0;
};

/// The tooltip text: "Ресурс кварца: 73 %" (whole percent, rounded down; "нет
/// данных" before any frame with the crystal oscillating, and " (нет
/// генерации)" after the percentage while it does not oscillate), then
/// "Слоёв на кварце с запуска программы: N", then "Всего на кварце: слоёв
/// N, нанесено A Å" (A rounded down), and for a shortfall "Ресурса кварца
/// может не хватить на слой K:" and below it "до порога T Å — это H Гц, а
/// до конца ресурса осталось L Гц" (T and H rounded up, "больше H" when the
/// layer needs all there is, L rounded down).
std::string crystalLifeText(const CrystalLifeView& view);

}  // namespace vzr
