#include "run/run_control.h"

#include <optional>

#include "link/receive_path.h"
#include "run/run_tick.h"
#include "window/main_context.h"

namespace vzr {
namespace {

// The table row that shows the current layer, when the page on display holds it.
std::optional<std::size_t> currentRow(const MainContext& ctx) {
  const int r = ctx.s.program.CUR_LAYER - kRowsPerPage * ctx.c.VSK.value;
  if (r < 1 || r > kRowsPerPage) return std::nullopt;
  return static_cast<std::size_t>(r);
}

void start(MainContext& ctx) {
  ProgramState& s = ctx.s;
  MainControls& c = ctx.c;
  LayerRecord& layer = s.current();
  const auto row = currentRow(ctx);

  if (row) c.Labeln[*row].background = colours::kRunActive;
  s.MEASHUREMENT = kTrue;
  s.RUNNING = 1;
  // The white cell is the sign of a layer never started; when the table is
  // paged away from the layer, its started flag (which the cell shows) decides.
  const bool fresh = row ? c.tabthick[*row].background == colours::kWhite : layer.STARTED == kFalse;
  // Every run counts from its own reference, so a layer started again goes
  // on from the thickness it reached, whatever ran in between and whichever
  // crystal is in the head now.
  s.runBaseA = fresh ? 0.0 : layer.reachedA;
  s.FREQ_REF = s.FREQ;
  // Before the first frame FREQ is no frequency of the crystal: counted
  // from it, the layer would start millions of Å below zero.
  s.referencePending = !s.lastFrameMs.has_value();
  // A tick may come before the run's first frame: what it logs, and what the
  // displays show until then, is the thickness against this run's reference.
  takeRunThickness(s);
  restartRateHistory(s, ctx.svc.clock.steadyMs());
  showRunValues(ctx);
  // The tick looks for the run's first new second every 50 ms.
  ctx.lastTickInSameSecondMs.reset();
  if (ctx.timers.Timer5) ctx.timers.Timer5->setInterval(kRunTickMs);
  enable(ctx.timers.Timer5);
  c.Text16.visible = true;
  c.Text17.visible = true;
  s.T_START = ctx.svc.clock.now();
  // What the run has stored so far: a stop before the first tick keeps it.
  s.T_ELAPSED = s.T_ACCUM;
  c.Command1.background = colours::kRunActive;
  c.Command1.text = "Stop";
  if (row) c.tabthick[*row].background = colours::kStartedCell;
  layer.STARTED = kTrue;
  if (!ctx.runObservers.empty()) {
    const RunStartReport report{
        s.T_START,     wholeSeconds(s.T_ACCUM), s.program.CUR_LAYER, layer.MATERIAL,  fresh,
        layer.DENSITY, layer.ZFACTOR,           layer.KGF,           layer.THRESHOLD, s.THICKNESS,
        s.FREQ,        ctx.svc.clock.steadyMs()};
    for (RunObserver* o : ctx.runObservers) o->runStarted(report);
  }
}

void stop(MainContext& ctx, StopReason reason) {
  ProgramState& s = ctx.s;
  MainControls& c = ctx.c;
  s.MEASHUREMENT = kFalse;
  s.RUNNING = 0;
  // Disabled before T_ELAPSED is read, so no tick can change it afterwards.
  disable(ctx.timers.Timer5);
  s.T_ACCUM = s.T_ELAPSED;
  s.current().reachedA = s.THICKNESS;
  if (const auto row = currentRow(ctx)) c.Labeln[*row].background = colours::kRowGrey;
  c.Command1.background = colours::kRowGrey;
  c.Command1.text = "Поехали";
  c.Text16.visible = false;
  c.Text17.visible = false;
  if (!ctx.runObservers.empty()) {
    const RunStopReport report{
        reason, ctx.svc.clock.now(),     wholeSeconds(s.T_ACCUM), s.THICKNESS,
        s.FREQ, ctx.svc.clock.steadyMs()};
    for (RunObserver* o : ctx.runObservers) o->runStopped(report);
  }
}

}  // namespace

void stopRun(MainContext& ctx, StopReason reason) {
  if (ctx.s.RUNNING != 0) stop(ctx, reason);
}

bool refusedDuringRun(MainContext& ctx) {
  if (ctx.s.RUNNING == 0) return false;
  ctx.svc.dialogs.message(kRunActiveText, kRunActiveTitle);
  return true;
}

void toggleRun(MainContext& ctx) {
  // Stopping sends nothing to the monitor and needs nothing of the layer:
  // a run always stops, whatever was typed or whichever port is open now.
  if (ctx.s.RUNNING != 0) {
    stop(ctx, StopReason::Button);
    return;
  }
  const ProgramState& s = ctx.s;
  const LayerProgram& prog = s.program;

  // The current layer's row label reads "0" exactly when the program is
  // empty. A layer number past the end (after the last layer was removed)
  // names a slot with a removed layer's leftovers: nothing to start on.
  const bool undefined =
      prog.LAYER_COUNT <= 0 || s.current().THRESHOLD == 0 || prog.CUR_LAYER > prog.LAYER_COUNT;
  if (undefined) {
    ctx.svc.dialogs.message(kLayerUndefinedText, kLayerUndefinedTitle);
    return;
  }
  if (!ctx.svc.link.isOpen()) {
    ctx.svc.dialogs.message(kPortClosedText, kPortClosedTitle);
    return;
  }
  if (prog.CUR_LAYER > 0) {
    start(ctx);
    return;
  }
  ctx.svc.dialogs.message(kNoLayerText, kNoLayerTitle);
}

}  // namespace vzr
