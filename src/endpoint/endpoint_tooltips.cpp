/*
 * Writes the endpoint figures as operator text and keeps that text in two controls' tooltips.
 * Frames replace the text through endpointText, a stale second through staleText, and a stop
 * empties it. All three go through show, which puts the text after the tooltips saved at
 * construction.
 */
#include "endpoint/endpoint_tooltips.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/number_text.h"

namespace vzr {
namespace {

constexpr double kLongestShownSeconds = 99.0 * 3600.0;

std::string twoDigits(std::int64_t v) {
  return (v < 10 ? "0" : "") + integerText(v);
}

}  // namespace

std::string durationText(double seconds) {
  // The negated comparison also catches NaN, so the cast below only sees values up to 99 h.
  if (!(seconds <= kLongestShownSeconds)) return "более 99 ч";
  const auto s = static_cast<std::int64_t>(std::ceil(std::max(0.0, seconds)));
  if (s < 60) return integerText(s) + " с";
  if (s < 3600) return integerText(s / 60) + " мин " + twoDigits(s % 60) + " с";
  // Beyond an hour the seconds say nothing; the minutes are rounded up too.
  const std::int64_t m = (s + 59) / 60;
  // 3661 s gives m = 62, shown as 1 ч 02 мин.
  return integerText(m / 60) + " ч " + twoDigits(m % 60) + " мин";
}

std::string endpointText(const EndpointFigures& f) {
  std::string text;
  const auto line = [&text](const std::string& l) {
    if (!text.empty()) text += '\n';
    text += l;
  };
  // 249.2 Å to go reads 250.
  if (f.toGoA) line("До порога: " + floorText(std::ceil(*f.toGoA)) + " Å");
  if (f.secondsAtRate)
    line("Время до порога при текущей скорости: " + durationText(*f.secondsAtRate));
  if (f.secondsAtMeanRate)
    line("Время до порога при средней скорости за 10 с: " + durationText(*f.secondsAtMeanRate));
  if (f.thicknessWhenShownA)
    line("Толщина к показу нового отсчёта: " + floorText(*f.thicknessWhenShownA) + " Å");
  return text;
}

// The integer division drops the part second before durationText can round it up: 13999 ms gives
// 13 s. A negative age counts as 0.
std::string staleText(std::int64_t frameAgeMs) {
  const auto seconds = static_cast<double>(std::max<std::int64_t>(0, frameAgeMs / 1000));
  return "Нет отсчётов от прибора уже " + durationText(seconds) + ": время до порога неизвестно";
}

// The tooltips are copied here once, so they must be set before construction; both controls must
// outlive this object.
EndpointTooltips::EndpointTooltips(Control& thickness, Control& threshold)
    : thickness_(thickness),
      threshold_(threshold),
      thicknessOwn_(thickness.tooltip),
      thresholdOwn_(threshold.tooltip) {}

void EndpointTooltips::frameDecoded(const FrameReport& frame) {
  show(frame.running ? endpointText(frame.endpoint) : std::string());
}

// Reading frameAgeMs relies on figuresStale() being true only when an age is present.
void EndpointTooltips::secondTaken(const RunSampleReport& sample) {
  // The frames' figures stand between the seconds; only a silence changes
  // them here, and its length is told anew each second.
  if (sample.figuresStale()) show(staleText(*sample.frameAgeMs));
}

void EndpointTooltips::runStopped(const RunStopReport&) {
  show({});
}

// Each call rebuilds from the saved tooltips, so texts never pile up; an empty text restores them.
void EndpointTooltips::show(const std::string& text) {
  const auto with = [&text](const std::string& own) {
    if (text.empty()) return own;
    return own.empty() ? text : own + "\n" + text;
  };
  thickness_.tooltip = with(thicknessOwn_);
  threshold_.tooltip = with(thresholdOwn_);
}

}  // namespace vzr
