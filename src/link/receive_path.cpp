#include "link/receive_path.h"

#include "base/number_text.h"
#include "endpoint/endpoint_figures.h"
#include "link/frame.h"

namespace vzr {
namespace {

// The running layer's thickness at a frame of `hz`: what it had reached
// before this run and what the run deposited since FREQ_REF.
double runThicknessAt(const ProgramState& s, double hz) {
  const LayerRecord& layer = s.current();
  return s.runBaseA + thicknessFrom({s.FREQ_REF, hz, layer.DENSITY, layer.KGF, s.KCAL});
}

double rateOfHistory(const ProgramState& s) {
  return rateFromHistory(s.THICK_HIST[1], s.THICK_HIST[5], s.thickHistMs[5] - s.thickHistMs[1]);
}

}  // namespace

void takeRunThickness(ProgramState& s) {
  s.DFREQ = s.FREQ_REF - s.FREQ;
  s.THICKNESS = runThicknessAt(s, s.FREQ);
}

void restartRateHistory(ProgramState& s, std::int64_t nowMs) {
  // The run's first thickness belongs to the frame that FREQ was taken from.
  const std::int64_t at = s.lastFrameMs.value_or(nowMs);
  s.THICK_HIST.fill(s.THICKNESS);
  s.thickHistMs.fill(at);
  s.thickHistHz.fill(s.FREQ);
  s.RATE = 0.0;
  s.recentThickness.clear();
  s.recentThickness.push_back({at, s.THICKNESS, s.FREQ});
}

void retakeRunValues(MainContext& ctx) {
  ProgramState& s = ctx.s;
  if (s.RUNNING != 1) return;
  takeRunThickness(s);
  for (int i = 1; i <= 5; ++i) s.THICK_HIST[i] = runThicknessAt(s, s.thickHistHz[i]);
  for (TimedThickness& t : s.recentThickness) t.thicknessA = runThicknessAt(s, t.hz);
  s.RATE = rateOfHistory(s);
  showRunValues(ctx);
}

void showRunValues(MainContext& ctx) {
  const ProgramState& s = ctx.s;
  MainControls& c = ctx.c;
  const int k = s.program.CUR_LAYER;
  c.labdeprate.text = patternText(s.RATE, 2, 1);
  const std::string thickness = floorText(s.THICKNESS);
  const int row = k - kRowsPerPage * c.VSK.value;
  if (row >= 1 && row <= kRowsPerPage) c.tabthick[row].text = thickness;
  c.Text16.text = thickness;
  c.Text17.text = integerText(s.program.layer(k).THRESHOLD);
}

namespace {

// What the current layer would need of the crystal if the run button
// started it now: the run would count from FREQ, from zero when the layer
// was never started, else on from the thickness it reached.
std::optional<StartNeeds> startNeeds(const ProgramState& s) {
  const LayerRecord& layer = s.current();
  const double base = layer.STARTED == kFalse ? 0.0 : layer.reachedA;
  const ThicknessInputs in{s.FREQ, s.FREQ, layer.DENSITY, layer.KGF, s.KCAL};
  const double toGo = layer.THRESHOLD - base;
  if (layer.THRESHOLD <= 0 || !(toGo > 0.0)) return std::nullopt;
  const auto hz = frequencyAtThickness(in, toGo);
  if (!hz) return std::nullopt;
  return StartNeeds{toGo, *hz};
}

void takeRunValues(ProgramState& s) {
  takeRunThickness(s);
  for (int i = 1; i <= 4; ++i) {
    s.THICK_HIST[i] = s.THICK_HIST[i + 1];
    s.thickHistMs[i] = s.thickHistMs[i + 1];
    s.thickHistHz[i] = s.thickHistHz[i + 1];
  }
  s.THICK_HIST[5] = s.THICKNESS;
  s.thickHistMs[5] = s.lastFrameMs.value_or(0);
  s.thickHistHz[5] = s.FREQ;
  s.RATE = rateOfHistory(s);
  noteRunThickness(s.recentThickness, {s.thickHistMs[5], s.THICKNESS, s.FREQ});
}

}  // namespace

void onSerialEvent(MainContext& ctx, SerialEvent event) {
  if (event != SerialEvent::DataReceived) return;
  ProgramState& s = ctx.s;
  SerialLink& link = ctx.svc.link;

  std::vector<std::uint8_t> bytes = link.readAll();
  const auto frame = decodeFrame(bytes);
  // A fragment is not an answer: it neither ends the no-response message nor
  // feeds the watchdog, and no value is taken from it.
  if (!frame) return;

  disable(ctx.timers.Timer12);
  s.RXBUF = std::move(bytes);
  s.STATUS_BYTE = frame->status;
  s.FREQ = frequencyFromCount(frame->count);
  s.lastFrameMs = ctx.svc.clock.steadyMs();

  if (const auto& t1 = ctx.timers.Timer1) {
    // Restart the countdown: a full interval must pass without a frame.
    t1->stop();
    t1->setInterval(0);
    t1->setInterval(kWatchdogMs);
    t1->start();
  }

  s.GENERATION = toFlag(frame->generation());
  if (s.GENERATION) {
    ctx.c.gener.background = colours::kSystemMenu;
    disable(ctx.timers.Timer2);
  } else {
    enable(ctx.timers.Timer2);
  }
  ctx.c.labfreq.text = patternText(s.FREQ, 9, 2);
  link.discardInput();

  if (s.RUNNING == 1) {
    if (s.referencePending) {
      s.referencePending = false;
      s.FREQ_REF = s.FREQ;
      takeRunThickness(s);
      restartRateHistory(s, *s.lastFrameMs);
    }
    takeRunValues(s);
    showRunValues(ctx);
  }
  if (!ctx.frameObservers.empty()) {
    const bool running = s.RUNNING == 1;
    const int threshold = s.current().THRESHOLD;
    const EndpointFigures endpoint =
        endpointFigures({running, threshold, s.THICKNESS, s.RATE,
                         running ? meanRate(s.recentThickness) : std::nullopt});
    FrameReport report{s.FREQ,    s.GENERATION != kFalse, s.THICKNESS,
                       s.RATE,    s.program.CUR_LAYER,    running,
                       threshold, *s.lastFrameMs,         endpoint};
    if (!running) report.startNeeds = startNeeds(s);
    for (FrameObserver* o : ctx.frameObservers) o->frameDecoded(report);
  }
}

}  // namespace vzr
