#include "plots/plots.h"

#include <algorithm>
#include <cmath>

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
  const int last = std::min<std::int32_t>(s.TAKT_GO, kMaxSamples);
  for (int i = 2; i <= last; ++i) drawSample(ctx, i);
}

void drawSample(MainContext& ctx, int i, std::optional<double> liveRate) {
  if (i < 1 || i > kMaxSamples) return;
  const ProgramState& s = ctx.s;
  const auto x = static_cast<float>(xOf(i, s.SCALE_TIME));
  const auto ui = static_cast<std::size_t>(i);

  // With a zero threshold the thickness has no level: the rate plot alone shows the run.
  const int thr = s.current().THRESHOLD;
  const auto t = yThick(s.THICK_LOG[ui], thr, s.SCALE_THICK);
  const auto tPrev = yThick(s.THICK_LOG[ui - 1], thr, s.SCALE_THICK);
  if (t) {
    const auto ty = static_cast<float>(*t);
    ctx.svc.pic1.point(x, ty, plot::kPoint);
    if (tPrev) ctx.svc.pic1.line(x, ty, x, static_cast<float>(*tPrev), plot::kThicknessConnector);
  }

  const double rateScale = s.RATE_SCALE;
  const auto r = yRate(s.RATE_LOG[ui], rateScale, s.SCALE_RATE);
  const auto rPrev = yRate(s.RATE_LOG[ui - 1], rateScale, s.SCALE_RATE);
  const auto rEnd = liveRate ? yRate(*liveRate, rateScale, s.SCALE_RATE) : r;
  if (r) ctx.svc.pic2.point(x, static_cast<float>(*r), plot::kPoint);
  if (rPrev && rEnd) {
    ctx.svc.pic2.line(x, static_cast<float>(*rPrev), x, static_cast<float>(*rEnd),
                      plot::kRateConnector);
  }
}

}  // namespace vzr
