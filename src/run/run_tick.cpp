#include "run/run_tick.h"

#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "base/rounding.h"
#include "plots/plot_style.h"
#include "plots/plots.h"
#include "window/main_context.h"

namespace vzr {
namespace {

constexpr double kSecondsPerDay = 86400.0;

// Keeps the elapsed time where the previous tick left it when the wall clock
// has been set between two ticks. True when it had to.
bool absorbClockChange(ProgramState& s) {
  const double elapsed = s.T_NOW - s.T_START + s.T_ACCUM;
  const std::int64_t step = wholeSeconds(elapsed - s.T_ELAPSED);
  if (step >= 0 && step <= kLongestTickGapSeconds) return false;
  s.T_START += elapsed - s.T_ELAPSED;
  return true;
}

// Most ticks find the second that the tick before found: twenty wake-ups a
// second for one that changes anything cost a fifth of a run's CPU. When a
// new second is found and the tick before found the old one, the second
// began between the two, so the next cannot begin before a second after
// the earlier of them. The ticks in between, which would find nothing, are
// left out: the next comes at the first of the 50 ms steps that reaches
// kTickLeadMs before that, and the 50 ms steps go on from there, so every
// second is found at the very tick that would have found it. Without such
// a tick before (the run's first second, a clock set) none is left out.
void paceTicks(MainContext& ctx, bool newSecond, bool clockSet) {
  const std::int64_t now = ctx.svc.clock.steadyMs();
  std::int64_t next = kRunTickMs;
  if (newSecond && !clockSet && ctx.lastTickInSameSecondMs) {
    const std::int64_t quiet = *ctx.lastTickInSameSecondMs + 1000 - kTickLeadMs - now;
    if (quiet > kRunTickMs) next = (quiet + kRunTickMs - 1) / kRunTickMs * kRunTickMs;
  }
  if (!newSecond && !clockSet) {
    ctx.lastTickInSameSecondMs = now;
  } else {
    ctx.lastTickInSameSecondMs.reset();
  }
  Timer* t = ctx.timers.Timer5.get();
  if (t != nullptr && t->interval() != next) t->setInterval(static_cast<int>(next));
}

void tellLogFull(MainContext& ctx) {
  if (ctx.runLogFullTold) return;
  ctx.runLogFullTold = true;
  ctx.svc.dialogs.notice(kLogFullText, kLogFullTitle);
}

}  // namespace

std::int64_t wholeSeconds(double days) {
  return std::llround(days * kSecondsPerDay);
}

void runTick(MainContext& ctx) {
  ProgramState& s = ctx.s;
  MainControls& c = ctx.c;

  s.T_NOW = ctx.svc.clock.now();
  const bool clockSet = absorbClockChange(s);
  s.T_ELAPSED = s.T_NOW - s.T_START + s.T_ACCUM;
  c.labtimego.text = minutesSecondsText(wholeSeconds(s.T_ELAPSED));
  paceTicks(ctx, s.T_NOW != s.T_LAST, clockSet);
  // A tick that finds the clock set has seen no second of run time go by.
  if (clockSet || s.T_NOW == s.T_LAST) {
    s.T_LAST = s.T_NOW;
    return;
  }
  if (!ctx.runObservers.empty()) {
    const LayerRecord& layer = s.current();
    std::optional<std::int64_t> frameAgeMs;
    if (s.lastFrameMs) frameAgeMs = ctx.svc.clock.steadyMs() - *s.lastFrameMs;
    const RunSampleReport report{s.T_NOW,
                                 wholeSeconds(s.T_ELAPSED),
                                 s.program.CUR_LAYER,
                                 layer.MATERIAL,
                                 s.FREQ,
                                 s.THICKNESS,
                                 s.RATE,
                                 s.GENERATION != kFalse,
                                 frameAgeMs};
    for (RunObserver* o : ctx.runObservers) o->secondTaken(report);
  }
  if (s.TAKT_GO >= kMaxSamples) {
    tellLogFull(ctx);
    s.T_LAST = s.T_NOW;
    return;
  }

  const std::int32_t t = ++s.TAKT_GO;
  const auto ut = static_cast<std::size_t>(t);
  s.SCALE_TIME = static_cast<std::int16_t>(1 + t / 300);
  c.Text13.text = integerText(static_cast<std::int64_t>(s.SCALE_TIME) * 5);
  s.THICK_LOG[ut] = std::max(roundHalfEvenSaturated(s.THICKNESS), kLowestLoggedThickness);
  s.RATE_LOG[ut] = static_cast<float>(s.RATE);
  if (s.SCALE_TIME != s.SCALE_TIME1) SHOWPLOTS(ctx);
  s.SCALE_TIME1 = s.SCALE_TIME;
  ctx.svc.pic1.setPenWidth(plot::kTracePen);
  ctx.svc.pic2.setPenWidth(plot::kTracePen);
  drawSample(ctx, t, s.RATE);
  s.T_LAST = s.T_NOW;
}

}  // namespace vzr
