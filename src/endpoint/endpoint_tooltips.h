#pragma once

#include <string>

#include "window/controls.h"
#include "window/observers.h"

namespace vzr {

/// The time to go in the tooltips of the live thickness `Text16` and the
/// threshold `Text17` while a run goes on, after any tooltip they had; from
/// a stop on, their own tooltips alone.
class EndpointTooltips : public FrameObserver, public RunObserver {
 public:
  EndpointTooltips(Control& thickness, Control& threshold);

  void frameDecoded(const FrameReport& frame) override;
  void runStarted(const RunStartReport&) override {}
  void secondTaken(const RunSampleReport&) override {}
  void runStopped(const RunStopReport& stop) override;

 private:
  void show(const std::string& text);
  Control& thickness_;
  Control& threshold_;
  const std::string thicknessOwn_;
  const std::string thresholdOwn_;
};

/// The tooltip's text, a line for each figure there is: "До порога: 250 Å"
/// (whole Å, rounded up, so 0 only once reached), "Время до порога при
/// текущей скорости: 1 мин 40 с", "Время до порога при средней скорости за
/// 10 с: 1 мин 38 с" (whole seconds, rounded up; durations text), "Толщина к
/// показу нового отсчёта: 752 Å" (floored, as Text16). Empty without figures.
std::string endpointText(const EndpointFigures& figures);

/// A duration for the operator: "45 с", "1 мин 40 с", "2 ч 05 мин" (seconds
/// rounded up, so that only a reached threshold reads 0 s); "более 99 ч"
/// beyond that.
std::string durationText(double seconds);

}  // namespace vzr
