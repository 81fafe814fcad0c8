#include "crystal/crystal_life.h"

#include <algorithm>
#include <cmath>

#include "base/number_text.h"

namespace vzr {

double crystalLifePercent(double frequencyHz, const CrystalLifeSettings& settings) {
  const double span = settings.blankHz - settings.endOfLifeHz;
  if (!(span > 0.0) || !std::isfinite(frequencyHz)) return 0.0;
  return std::clamp((frequencyHz - settings.endOfLifeHz) / span * 100.0, 0.0, 100.0);
}

std::string crystalLifeText(std::optional<double> lifePercent, bool oscillating, int layers) {
  std::string text = "Ресурс кварца: ";
  if (lifePercent) {
    text += floorText(*lifePercent) + " %";
    if (!oscillating) text += " (нет генерации)";
  } else {
    text += "нет данных";
  }
  text += "\nСлоёв на кварце с запуска программы: " + integerText(layers);
  return text;
}

CrystalLife::CrystalLife(Control& label, CrystalLifeSettings settings)
    : label_(label), settings_(settings) {
  show();
}

void CrystalLife::frameDecoded(const FrameReport& frame) {
  oscillating_ = frame.oscillating;
  // Without oscillation the count says nothing about the crystal's mass.
  if (frame.oscillating) lastOscillatingHz_ = frame.frequencyHz;
  show();
}

void CrystalLife::runStarted(const RunStartReport& start) {
  if (!start.fresh) return;
  ++layers_;
  show();
}

void CrystalLife::show() {
  std::optional<double> life;
  if (lastOscillatingHz_) life = crystalLifePercent(*lastOscillatingHz_, settings_);
  label_.tooltip = crystalLifeText(life, oscillating_, layers_);
}

}  // namespace vzr
