// Reads arbitrary bytes as a run log for the replay, and checks the reader's
// promises: what it gives is at least one second, in increasing order, with
// positive finite frequencies; and a replay over it gives frequencies within
// the logged ones at any moment, and the oscillation of the logged second
// that moment falls in (the first before it, the last after it).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runlog/run_log_format.h"
#include "sim/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto points = vzr::readRunLog(bytes);
  if (!points) return 0;
  if (points->empty()) std::abort();
  double lo = INFINITY;
  double hi = 0.0;
  for (std::size_t i = 0; i < points->size(); ++i) {
    const auto& p = (*points)[i];
    if (!std::isfinite(p.elapsedSeconds) || !(p.frequencyHz > 0.0) || !std::isfinite(p.frequencyHz))
      std::abort();
    if (i > 0 && !(p.elapsedSeconds > (*points)[i - 1].elapsedSeconds)) std::abort();
    lo = std::fmin(lo, p.frequencyHz);
    hi = std::fmax(hi, p.frequencyHz);
  }
  const vzr::sim::Replay replay(*points, 0.5);
  for (double t : {-1.0, 0.0, 0.7, 3.25, replay.lengthSeconds(), 1e9}) {
    const double hz = replay.frequencyAt(t);
    if (!(hz >= lo * (1 - 1e-12) && hz <= hi * (1 + 1e-12))) std::abort();
  }
  // Half-way between two logged seconds the first one's flag holds (where the
  // gap is wide enough that rounding cannot carry the moment across either).
  const double first = points->front().elapsedSeconds;
  for (std::size_t i = 0; i + 1 < points->size(); ++i) {
    const double a = (*points)[i].elapsedSeconds;
    const double b = (*points)[i + 1].elapsedSeconds;
    const double scale = std::fmax(1.0, std::fmax(std::fabs(first), std::fabs(b)));
    if (!(b - a > 1e-6 * scale) || !std::isfinite(b - first)) continue;
    if (replay.oscillatingAt(0.5 + ((a + (b - a) / 2) - first)) != (*points)[i].oscillating)
      std::abort();
  }
  if (replay.oscillatingAt(-INFINITY) != points->front().oscillating) std::abort();
  if (replay.oscillatingAt(INFINITY) != points->back().oscillating) std::abort();
  return 0;
}
