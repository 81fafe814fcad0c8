#include "plots/plots.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "plots/plot_levels.h"
#include "plots/plot_style.h"
#include "window/main_context.h"

namespace vzr {
namespace {

int atLeastOne(int scale) {
  return scale < 1 ? 1 : scale;
}

std::optional<double> finite(double y) {
  if (!std::isfinite(y)) return std::nullopt;
  return y;
}

void drawFrame(Canvas& pic) {
  pic.clear();
  pic.setPenWidth(plot::kGridPen);
  pic.fillRect(0.0F, 0.0F, plot::kWidth, plot::kFillBottom, plot::kBackground);
  for (int j = 0; j <= 6; ++j) {
    const auto x = static_cast<float>(960 * j);
    pic.line(x, 0.0F, x, plot::kBottom, plot::kGrid);
  }
  for (int j = 0; j <= 10; ++j) {
    const auto y = static_cast<float>(240 * j);
    pic.line(0.0F, y, plot::kWidth, y, plot::kGrid);
  }
}

constexpr float kNone = std::numeric_limits<float>::quiet_NaN();

float level(const std::optional<double>& y) {
  return y ? static_cast<float>(*y) : kNone;
}

// Samples 2..last of one plot's trace, handed to its canvas a chunk at a
// time: a redraw of a full log is a few calls rather than two for each
// sample. `levels(first, out)` gives the levels of samples first.. into out,
// `step(x, y, before)` the step of a sample at level y after one at `before`.
constexpr std::size_t kChunk = 512;

template <typename Levels, typename Step>
void drawTrace(Canvas& pic, int last, int scaleTime, Rgb dot, Rgb line, Levels levels, Step step) {
  std::array<float, kChunk + 1> y;  // the sample before the chunk's first, then its own
  std::array<float, kChunk> x;
  std::array<TraceStep, kChunk> steps;
  for (int i = 2; i <= last; i += static_cast<int>(kChunk)) {
    const auto n = static_cast<std::size_t>(std::min<int>(kChunk, last - i + 1));
    levels(i - 1, std::span<float>(y.data(), n + 1));
    sampleXs(i, scaleTime, std::span<float>(x.data(), n));
    for (std::size_t k = 0; k < n; ++k) steps[k] = step(x[k], y[k + 1], y[k]);
    pic.trace(std::span<const TraceStep>(steps.data(), n), dot, line);
  }
}

// Everything a plot's full drawing is made of, as bytes: the reference
// line's presence, the scales, the samples drawn and their logged values.
class DrawingKey {
 public:
  template <typename Scale, typename Log>
  DrawingKey(bool reference, Scale scale, int scaleLevel, int scaleTime, int last, const Log& log) {
    const std::size_t logBytes = last >= 1 ? static_cast<std::size_t>(last) * sizeof log[0] : 0;
    bytes_.resize(sizeof reference + sizeof scale + 3 * sizeof(int) + logBytes);
    std::byte* at = bytes_.data();
    at = put(at, reference);
    at = put(at, scale);
    at = put(at, scaleLevel);
    at = put(at, scaleTime);
    at = put(at, last);
    if (logBytes != 0) std::memcpy(at, log.data() + 1, logBytes);
  }
  std::span<const std::byte> bytes() const { return bytes_; }

 private:
  template <typename T>
  static std::byte* put(std::byte* at, const T& value) {
    std::memcpy(at, &value, sizeof value);
    return at + sizeof value;
  }
  std::vector<std::byte> bytes_;
};

// On the thickness plot a point at the sample and a connector to the one
// before (none without a level of the sample); on the rate plot a point at
// the sample and a connector from the one before to the connector's end.
TraceStep thicknessStep(float x, float y, float before) {
  if (std::isnan(y)) return {x, kNone, kNone, kNone};
  return {x, y, y, before};
}

TraceStep rateStep(float x, float y, float before, float end) {
  if (std::isnan(before) || std::isnan(end)) return {x, y, kNone, kNone};
  return {x, y, before, end};
}

}  // namespace

double xOf(int i, int scaleTime) {
  return 16.0 * static_cast<double>(i) / atLeastOne(scaleTime);
}

std::optional<double> yThick(double v, int thr, int scaleThick) {
  if (thr == 0) return std::nullopt;
  return finite(2400.0 - 1920.0 * (v / thr) / atLeastOne(scaleThick));
}

std::optional<double> yRate(double v, double rateScale, int scaleRate) {
  if (rateScale == 0.0) return std::nullopt;
  return finite(2400.0 - 1200.0 * (v / rateScale) / atLeastOne(scaleRate));
}

void SHOWPLOTS(MainContext& ctx) {
  const ProgramState& s = ctx.s;
  const int thr = s.current().THRESHOLD;
  // The place after the last layer keeps a removed layer's threshold in its
  // slot: no layer, so no reference.
  const bool reference =
      s.program.CUR_LAYER >= 1 && s.program.CUR_LAYER <= s.program.NLAYER && thr != 0;
  const int last = std::min<std::int32_t>(s.TAKT_GO, kMaxSamples);
  // A plot whose canvas holds, untouched, the drawing of the same values is
  // left as it is: a threshold typed changes the thickness plot only, and a
  // table refresh that rewrites several threshold cells redraws once.
  Canvas& pic1 = ctx.svc.pic1;
  Canvas& pic2 = ctx.svc.pic2;
  const DrawingKey thickKey(reference, thr, s.SCALE_THICK, s.SCALE_TIME, last, s.THICK_LOG);
  const DrawingKey rateKey(reference, s.RATE_SCALE, s.SCALE_RATE, s.SCALE_TIME, last, s.RATE_LOG);
  const bool thickHeld = pic1.holdsDrawing(thickKey.bytes());
  const bool rateHeld = pic2.holdsDrawing(rateKey.bytes());

  if (!thickHeld) {
    drawFrame(pic1);
    if (reference) {
      pic1.setPenWidth(plot::kReferencePen);
      if (const auto y = yThick(thr, thr, s.SCALE_THICK)) {
        const auto yf = static_cast<float>(*y);
        pic1.line(0.0F, yf, plot::kWidth, yf, plot::kReference);
      }
    }
    pic1.setPenWidth(plot::kTracePen);
    // Samples 2..TAKT_GO as drawSample draws them one by one.
    drawTrace(
        pic1, last, s.SCALE_TIME, plot::kPoint, plot::kThicknessConnector,
        [&](int first, std::span<float> out) {
          thicknessLevels(
              std::span(s.THICK_LOG).subspan(static_cast<std::size_t>(first), out.size()), thr,
              s.SCALE_THICK, out);
        },
        [](float x, float y, float before) { return thicknessStep(x, y, before); });
    pic1.markDrawing(thickKey.bytes());
  }

  if (!rateHeld) {
    drawFrame(pic2);
    if (reference) {
      pic2.setPenWidth(plot::kReferencePen);
      pic2.line(0.0F, plot::kRateReference, plot::kWidth, plot::kRateReference, plot::kReference);
    }
    pic2.setPenWidth(plot::kTracePen);
    drawTrace(
        pic2, last, s.SCALE_TIME, plot::kPoint, plot::kRateConnector,
        [&](int first, std::span<float> out) {
          rateLevels(std::span(s.RATE_LOG).subspan(static_cast<std::size_t>(first), out.size()),
                     s.RATE_SCALE, s.SCALE_RATE, out);
        },
        [](float x, float y, float before) { return rateStep(x, y, before, y); });
    pic2.markDrawing(rateKey.bytes());
  }
  pic1.setPenWidth(plot::kTracePen);
  pic2.setPenWidth(plot::kTracePen);
}

void drawSample(MainContext& ctx, int i, std::optional<double> liveRate) {
  if (i < 1 || i > kMaxSamples) return;
  const ProgramState& s = ctx.s;
  const auto ui = static_cast<std::size_t>(i);

  // With a zero threshold the thickness has no level: the rate plot alone shows the run.
  const int thr = s.current().THRESHOLD;
  const double rateScale = s.RATE_SCALE;
  const float thick = level(yThick(s.THICK_LOG[ui], thr, s.SCALE_THICK));
  const float thickBefore = level(yThick(s.THICK_LOG[ui - 1], thr, s.SCALE_THICK));
  const float rate = level(yRate(s.RATE_LOG[ui], rateScale, s.SCALE_RATE));
  const float rateBefore = level(yRate(s.RATE_LOG[ui - 1], rateScale, s.SCALE_RATE));
  const float rateEnd = liveRate ? level(yRate(*liveRate, rateScale, s.SCALE_RATE)) : rate;
  const auto x = static_cast<float>(xOf(i, s.SCALE_TIME));
  const TraceStep onThick = thicknessStep(x, thick, thickBefore);
  const TraceStep onRate = rateStep(x, rate, rateBefore, rateEnd);
  ctx.svc.pic1.trace(std::span<const TraceStep>(&onThick, 1), plot::kPoint,
                     plot::kThicknessConnector);
  ctx.svc.pic2.trace(std::span<const TraceStep>(&onRate, 1), plot::kPoint, plot::kRateConnector);
}

}  // namespace vzr
