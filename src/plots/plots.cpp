#include "plots/plots.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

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

// The steps of one plot's trace, handed to its canvas a chunk at a time: a
// redraw of a full log is a few calls rather than two for each sample.
class TraceBatch {
 public:
  TraceBatch(Canvas& pic, Rgb dot, Rgb line) : pic_(pic), dot_(dot), line_(line) {}
  void add(const TraceStep& step) {
    if (n_ == steps_.size()) flush();
    steps_[n_++] = step;
  }
  void flush() {
    if (n_ != 0) pic_.trace(std::span<const TraceStep>(steps_.data(), n_), dot_, line_);
    n_ = 0;
  }

 private:
  Canvas& pic_;
  Rgb dot_;
  Rgb line_;
  std::array<TraceStep, 512> steps_;
  std::size_t n_ = 0;
};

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

// Levels of one sample and of the one before it on both plots.
struct SampleLevels {
  std::optional<double> thick;
  std::optional<double> thickBefore;
  std::optional<double> rate;
  std::optional<double> rateBefore;
  std::optional<double> rateEnd;  // where the rate connector ends
};

// On the thickness plot a point at the sample and a connector to the one
// before (none without a level of the sample); on the rate plot a point at
// the sample and a connector from the one before to the connector's end.
TraceStep thicknessStep(float x, const SampleLevels& y) {
  if (!y.thick) return {x, kNone, kNone, kNone};
  return {x, level(y.thick), level(y.thick), level(y.thickBefore)};
}

TraceStep rateStep(float x, const SampleLevels& y) {
  if (!y.rateBefore || !y.rateEnd) return {x, level(y.rate), kNone, kNone};
  return {x, level(y.rate), level(y.rateBefore), level(y.rateEnd)};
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
  const bool reference = s.program.CUR_LAYER != 0 && thr != 0 && s.program.NLAYER != 0;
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
    // Samples 2..TAKT_GO as drawSample draws them one by one, each level
    // worked out once rather than once as the sample and again as the one before.
    TraceBatch thick(pic1, plot::kPoint, plot::kThicknessConnector);
    SampleLevels y;
    if (last >= 2) y.thick = yThick(s.THICK_LOG[1], thr, s.SCALE_THICK);
    for (int i = 2; i <= last; ++i) {
      y.thickBefore = y.thick;
      y.thick = yThick(s.THICK_LOG[static_cast<std::size_t>(i)], thr, s.SCALE_THICK);
      thick.add(thicknessStep(static_cast<float>(xOf(i, s.SCALE_TIME)), y));
    }
    thick.flush();
    pic1.markDrawing(thickKey.bytes());
  }

  if (!rateHeld) {
    drawFrame(pic2);
    if (reference) {
      pic2.setPenWidth(plot::kReferencePen);
      pic2.line(0.0F, plot::kRateReference, plot::kWidth, plot::kRateReference, plot::kReference);
    }
    pic2.setPenWidth(plot::kTracePen);
    const double rateScale = s.RATE_SCALE;
    TraceBatch rate(pic2, plot::kPoint, plot::kRateConnector);
    SampleLevels y;
    if (last >= 2) y.rate = yRate(s.RATE_LOG[1], rateScale, s.SCALE_RATE);
    for (int i = 2; i <= last; ++i) {
      y.rateBefore = y.rate;
      y.rate = yRate(s.RATE_LOG[static_cast<std::size_t>(i)], rateScale, s.SCALE_RATE);
      y.rateEnd = y.rate;
      rate.add(rateStep(static_cast<float>(xOf(i, s.SCALE_TIME)), y));
    }
    rate.flush();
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
  SampleLevels y;
  y.thick = yThick(s.THICK_LOG[ui], thr, s.SCALE_THICK);
  y.thickBefore = yThick(s.THICK_LOG[ui - 1], thr, s.SCALE_THICK);
  y.rate = yRate(s.RATE_LOG[ui], rateScale, s.SCALE_RATE);
  y.rateBefore = yRate(s.RATE_LOG[ui - 1], rateScale, s.SCALE_RATE);
  y.rateEnd = liveRate ? yRate(*liveRate, rateScale, s.SCALE_RATE) : y.rate;
  const auto x = static_cast<float>(xOf(i, s.SCALE_TIME));
  const TraceStep thick = thicknessStep(x, y);
  const TraceStep rate = rateStep(x, y);
  ctx.svc.pic1.trace(std::span<const TraceStep>(&thick, 1), plot::kPoint,
                     plot::kThicknessConnector);
  ctx.svc.pic2.trace(std::span<const TraceStep>(&rate, 1), plot::kPoint, plot::kRateConnector);
}

}  // namespace vzr
