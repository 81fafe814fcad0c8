/*
 * Turns decoded frames and run events into the text of one label's tooltip and keeps the crystal's
 * history up to date. The frame and run handlers first update the members they share, then call
 * show(), which rebuilds the whole text from them. Frames also pass through track(), a small state
 * machine that decides when another crystal has been put in. The history reaches the file only
 * through save(), which does nothing without one.
 */
#include "crystal/crystal_life.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/number_text.h"

namespace vzr {

double defaultNewMarginHz(double blankHz, double endOfLifeHz) {
  return (blankHz - endOfLifeHz) * 0.02;
}

double crystalLifePercent(double frequencyHz, const CrystalLifeSettings& settings) {
  const double span = settings.blankHz - settings.endOfLifeHz;
  // The negated test also turns away a NaN span, and the finite check is needed because clamp
  // would pass NaN on and turn +infinity into 100. With the default settings 5730000 Hz gives
  // 730000 / 1000000 * 100 = 73.
  if (!(span > 0.0) || !std::isfinite(frequencyHz)) return 0.0;
  return std::clamp((frequencyHz - settings.endOfLifeHz) / span * 100.0, 0.0, 100.0);
}

std::string crystalLifeText(const CrystalLifeView& view) {
  std::string text = "Ресурс кварца: ";
  if (view.lifePercent) {
    text += floorText(*view.lifePercent) + " %";
    if (!view.oscillating) text += " (нет генерации)";
  } else {
    text += "нет данных";
  }
  text += "\nСлоёв на кварце с запуска программы: " + integerText(view.layersSinceStart);
  text += "\nВсего на кварце: слоёв " + integerText(view.layers) + ", нанесено " +
          floorText(view.depositedA) + " Å";
  if (const auto& s = view.shortfall) {
    // Through the text, not an integer: a density of 1E-38 gives figures beyond any integer.
    const auto up = [](double v) { return floorText(std::ceil(v)); };
    // Needs are rounded up and the remainder down, so a need of 100.4 Hz against 100.2 Hz left
    // reads as 101 against 100, not as two equal figures.
    text += "\nРесурса кварца может не хватить на слой " + integerText(s->layer) + ":\nдо порога " +
            up(s->toGoA) + " Å — это " + (s->neededAtLeast ? "больше " : "") + up(s->neededHz) +
            " Гц, а до конца ресурса осталось " + floorText(s->leftHz) + " Гц";
  }
  return text;
}

CrystalLife::CrystalLife(Control& label, CrystalLifeSettings settings, CrystalHistory history,
                         CrystalHistoryFile* file)
    : label_(label), settings_(settings), history_(history), file_(file) {
  show();
}

void CrystalLife::frameDecoded(const FrameReport& frame) {
  if (file_ != nullptr) file_->tellFailure();
  // Without oscillation the count says nothing about the crystal's mass.
  const bool measured = frame.oscillating && frame.frequencyHz > 0.0;
  oscillating_ = frame.oscillating;
  lastLayer_ = frame.layer;
  // Replaced at each frame, so a stopped crystal drops the warning while the last life percentage
  // stays.
  needs_ = measured ? frame.startNeeds : std::nullopt;
  if (measured) lastOscillatingHz_ = frame.frequencyHz;
  track(frame);
  if (runStartA_) runDepositA_ = std::max(0.0, frame.thicknessA - *runStartA_);
  show();
}

void CrystalLife::track(const FrameReport& frame) {
  const double hz = frame.frequencyHz;
  const double margin = settings_.newMarginHz;
  // A crystal taken out stops oscillating; what oscillates after that may be another.
  if (!frame.oscillating || !(hz > 0.0)) {
    inBandSinceMs_.reset();
    roseInRun_ = false;
    return;
  }
  const bool inBand = std::abs(hz - settings_.blankHz) <= margin;
  if (hz < settings_.blankHz - margin) roseInRun_ = false;
  if (frame.running && inBand) roseInRun_ = true;
  // With a margin of 20000 Hz this is below 5975000 Hz, while the band begins at 5980000 Hz;
  // jitter around the band's edge therefore cannot set the mark.
  if (hz < settings_.blankHz - 1.25 * margin && !history_.fallen) {
    history_.fallen = true;
    if (!frame.running) save();
  }
  if (frame.running || !inBand || !history_.fallen || roseInRun_) {
    inBandSinceMs_.reset();
    return;
  }
  if (!inBandSinceMs_) inBandSinceMs_ = frame.steadyMs;
  // The first frame in the band only starts the clock: a wait begun at 10000 ms ends with the
  // first frame at 13000 ms or later.
  if (frame.steadyMs - *inBandSinceMs_ < kNewCrystalHoldMs) return;
  inBandSinceMs_.reset();
  history_ = {};
  layersSinceStart_ = 0;
  save();
}

void CrystalLife::runStarted(const RunStartReport& start) {
  if (file_ != nullptr) file_->tellFailure();
  inBandSinceMs_.reset();
  runStartA_ = start.thicknessA;
  runDepositA_ = 0.0;
  needs_.reset();
  if (start.fresh) {
    layersSinceStart_ = oneLayerMore(layersSinceStart_);
    history_.layers = oneLayerMore(history_.layers);
    save();
  }
  show();
}

void CrystalLife::runStopped(const RunStopReport& stop) {
  if (!runStartA_) return;
  history_.depositedA = depositedWith(history_.depositedA, stop.thicknessA - *runStartA_);
  // Both are cleared before show(), which adds runDepositA_ to the stored total and would count
  // this run twice. An empty runStartA_ also makes a repeated stop add nothing.
  runStartA_.reset();
  runDepositA_ = 0.0;
  save();
  show();
}

void CrystalLife::addCutRunDeposit(double thicknessA) {
  if (!(thicknessA > 0.0)) return;
  history_.depositedA += thicknessA;
  save();
  show();
}

void CrystalLife::save() {
  if (file_ != nullptr) file_->save(history_);
}

void CrystalLife::show() {
  CrystalLifeView v;
  if (lastOscillatingHz_) v.lifePercent = crystalLifePercent(*lastOscillatingHz_, settings_);
  v.oscillating = oscillating_;
  v.layersSinceStart = layersSinceStart_;
  v.layers = history_.layers;
  // What the stop would add, and no more.
  v.depositedA = depositedWith(history_.depositedA, runDepositA_);
  // At 5100000 Hz with a threshold at 4950000 Hz, the layer needs 150000 Hz and 100000 Hz are
  // left.
  if (needs_ && lastOscillatingHz_ && needs_->thresholdHz < settings_.endOfLifeHz) {
    const double hz = *lastOscillatingHz_;
    v.shortfall = CrystalLifeView::Shortfall{lastLayer_, needs_->toGoA, hz - needs_->thresholdHz,
                                             needs_->thresholdHz <= 0.0,
                                             std::max(0.0, hz - settings_.endOfLifeHz)};
  }
  label_.tooltip = crystalLifeText(v);
}

}  // namespace vzr
