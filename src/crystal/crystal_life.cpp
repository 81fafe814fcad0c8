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
    text += "\nРесурса кварца может не хватить на слой " + integerText(s->layer) + ": нужно " +
            (s->neededAtLeast ? "больше " : "") +
            integerText(static_cast<std::int64_t>(std::ceil(s->neededHz))) +
            " Гц, до конца ресурса осталось " + floorText(s->leftHz) + " Гц";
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
  oscillating_ = frame.oscillating;
  lastLayer_ = frame.layer;
  lastThresholdHz_ = frame.oscillating ? frame.thresholdHz : std::nullopt;
  // Without oscillation the count says nothing about the crystal's mass.
  if (frame.oscillating) {
    lastOscillatingHz_ = frame.frequencyHz;
    track(frame);
  }
  if (runStartA_) runDepositA_ = std::max(0.0, frame.thicknessA - *runStartA_);
  show();
}

void CrystalLife::track(const FrameReport& frame) {
  const double band = settings_.blankHz - settings_.newMarginHz;
  const double fallenBelow = band - settings_.newMarginHz / 4.0;
  if (frame.frequencyHz < fallenBelow) {
    if (history_.fallen) return;
    history_.fallen = true;
    if (!frame.running) save();
  } else if (frame.frequencyHz >= band && history_.fallen) {
    if (frame.running) {
      history_.fallen = false;
    } else {
      newCrystal();
    }
  }
}

void CrystalLife::newCrystal() {
  history_ = {};
  layersSinceStart_ = 0;
  save();
}

void CrystalLife::runStarted(const RunStartReport& start) {
  if (file_ != nullptr) file_->tellFailure();
  runStartA_ = start.thicknessA;
  runDepositA_ = 0.0;
  lastThresholdHz_.reset();
  if (start.fresh) {
    ++layersSinceStart_;
    ++history_.layers;
    save();
  }
  show();
}

void CrystalLife::runStopped(const RunStopReport& stop) {
  if (!runStartA_) return;
  history_.depositedA += std::max(0.0, stop.thicknessA - *runStartA_);
  runStartA_.reset();
  runDepositA_ = 0.0;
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
  v.depositedA = history_.depositedA + runDepositA_;
  if (lastThresholdHz_ && lastOscillatingHz_ && *lastThresholdHz_ < settings_.endOfLifeHz) {
    const double needed = *lastOscillatingHz_ - *lastThresholdHz_;
    if (needed > 0.0)
      v.shortfall = CrystalLifeView::Shortfall{
          lastLayer_, needed, *lastThresholdHz_ <= 0.0,
          std::max(0.0, *lastOscillatingHz_ - settings_.endOfLifeHz)};
  }
  label_.tooltip = crystalLifeText(v);
}

}  // namespace vzr
