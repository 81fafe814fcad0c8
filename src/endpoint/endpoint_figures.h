#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "state/program_state.h"
#include "window/main_context.h"
#include "window/observers.h"

namespace vzr {

/// The span of the mean rate of the time to go, ms.
inline constexpr std::int64_t kMeanRateSpanMs = 10000;
/// The least span a mean rate is taken over: shorter, at a run's start, it
/// would be no steadier than the rate itself.
inline constexpr std::int64_t kShortestMeanRateSpanMs = 1000;
/// At most this many frames are kept for the mean (a device that floods the
/// line sends far more than ten a second).
inline constexpr std::size_t kMostMeanRateFrames = 1024;

/// The time a request and its answer take on the line: 2 + 4 bytes of 10
/// bits (8N1) at 19200 baud.
inline constexpr double kLineMs = 6 * 10 * 1000.0 / 19200.0;
/// From a frame handed to the program to its picture on the screen. The
/// render pacer draws a frame of normal work at once, and the program's own
/// part is short (BM_PollLoopExtras: latency_to_paint 3.5 ms against a
/// latency of 3.4 ms at the median, p99 under 9 ms); a real screen adds its
/// compositor and up to one refresh, 16.7 ms at 60 Hz. 20 ms covers both.
inline constexpr double kDrawingMs = 20.0;
/// The age of a reading on the line when it is shown: it may have been
/// measured just after the request before, so the poll interval, plus the
/// line and the drawing.
inline constexpr double kReadingAgeMs = kPollMs + kLineMs + kDrawingMs;

/// Notes one frame of the run (its time, thickness and frequency) in
/// `recent` and forgets what lies more than kMeanRateSpanMs before it (and
/// the oldest beyond kMostMeanRateFrames).
void noteRunThickness(std::deque<TimedThickness>& recent, const TimedThickness& frame);

/// The mean rate over what `recent` holds, Å/s: the growth from its oldest
/// to its newest frame over the time between them; none over less than
/// kShortestMeanRateSpanMs.
std::optional<double> meanRate(const std::deque<TimedThickness>& recent);

/// What the figures are made of, for one frame.
struct EndpointInput {
  bool running = false;
  int thresholdA = 0;
  double thicknessA = 0.0;
  double rateAps = 0.0;
  std::optional<double> meanRateAps;
};

/// The figures of the time to go. All none without a run or with a
/// threshold not above 0; the time at a rate and the shown thickness none
/// where that rate is not above 0. Once the threshold is reached the
/// thickness to go and the times are 0.
EndpointFigures endpointFigures(const EndpointInput& in);

}  // namespace vzr
