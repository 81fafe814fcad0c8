#pragma once

#include <string>

#include "window/controls.h"
#include "window/observers.h"

namespace vzr {

/// The time to go in the tooltips of the live thickness `Text16` and the
/// threshold `Text17` while a run goes on, after any tooltip they had; from
/// a stop on, their own tooltips alone. Each frame of the run puts its
/// figures there; each second of run time whose last frame is stale
/// (RunSampleReport::figuresStale) puts staleText in their place, until the
/// next frame.
class EndpointTooltips : public FrameObserver, public RunObserver {
 public:
  EndpointTooltips(Control& thickness, Control& threshold);

  void frameDecoded(const FrameReport& frame) override;
  void runStarted(const RunStartReport&) override {}
  void secondTaken(const RunSampleReport& sample) override;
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

/// The tooltip's text while the monitor has sent no frame for `frameAgeMs`:
/// "Нет отсчётов от прибора уже 13 с: время до порога неизвестно", the
/// whole seconds gone (not rounded up: the silence has lasted at least
/// that), as durationText writes them.
std::string staleText(std::int64_t frameAgeMs);

/// A duration for the operator: "45 с", "1 мин 40 с", "2 ч 05 мин" (seconds
/// rounded up, so that only a reached threshold reads 0 s); "более 99 ч"
/// beyond that.
std::string durationText(double seconds);

}  // namespace vzr
