#include "plots/plots.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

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
  Canvas& pic1 = ctx.svc.pic1;
  Canvas& pic2 = ctx.svc.pic2;
  drawFrame(pic1);
  drawFrame(pic2);

  const int thr = s.current().THRESHOLD;
  if (s.program.CUR_LAYER != 0 && thr != 0 && s.program.NLAYER != 0) {
    pic1.setPenWidth(plot::kReferencePen);
    pic2.setPenWidth(plot::kReferencePen);
    if (const auto y = yThick(thr, thr, s.SCALE_THICK)) {
      const auto yf = static_cast<float>(*y);
      pic1.line(0.0F, yf, plot::kWidth, yf, plot::kReference);
    }
    pic2.line(0.0F, plot::kRateReference, plot::kWidth, plot::kRateReference, plot::kReference);
  }

  pic1.setPenWidth(plot::kTracePen);
  pic2.setPenWidth(plot::kTracePen);
  // Samples 2..TAKT_GO as drawSample draws them one by one, each level
  // worked out once rather than once as the sample and again as the one before.
  const int last = std::min<std::int32_t>(s.TAKT_GO, kMaxSamples);
  if (last < 2) return;
  const double rateScale = s.RATE_SCALE;
  TraceBatch thick(pic1, plot::kPoint, plot::kThicknessConnector);
  TraceBatch rate(pic2, plot::kPoint, plot::kRateConnector);
  SampleLevels y;
  y.thick = yThick(s.THICK_LOG[1], thr, s.SCALE_THICK);
  y.rate = yRate(s.RATE_LOG[1], rateScale, s.SCALE_RATE);
  for (int i = 2; i <= last; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    y.thickBefore = y.thick;
    y.rateBefore = y.rate;
    y.thick = yThick(s.THICK_LOG[ui], thr, s.SCALE_THICK);
    y.rate = yRate(s.RATE_LOG[ui], rateScale, s.SCALE_RATE);
    y.rateEnd = y.rate;
    const auto x = static_cast<float>(xOf(i, s.SCALE_TIME));
    thick.add(thicknessStep(x, y));
    rate.add(rateStep(x, y));
  }
  thick.flush();
  rate.flush();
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
