#pragma once

#include <cstdint>

#include "window/main_context.h"

namespace vzr {

/// DFREQ = FREQ_REF - FREQ, and THICKNESS of the current layer: what it had
/// reached before this run (runBaseA) and what this run deposited since FREQ_REF.
void takeRunThickness(ProgramState& s);
/// Starts the rate afresh for a run: every slot of THICK_HIST holds THICKNESS,
/// dated by the last frame (`nowMs` on the steady clock when there was none
/// yet), and RATE is 0. So the run's first rates are the growth since its
/// start, never against the thickness of another run or layer. The frames
/// kept for the mean rate of the time to go start afresh the same way.
void restartRateHistory(ProgramState& s, std::int64_t nowMs);
/// A factor of the running layer (K, its geometric factor) changed: takes
/// THICKNESS and the thicknesses of the rate's and the mean rate's frames
/// again from their frequencies with the factors as they now stand, and
/// RATE from them, so that the rate shows no step from the change; then
/// shows them. Nothing without a run.
void retakeRunValues(MainContext& ctx);
/// Shows RATE in labdeprate and THICKNESS, floored, in Text16 and in the
/// current layer's thickness cell when its page is on display; Text17 shows
/// the current layer's threshold.
void showRunValues(MainContext& ctx);

/// The events of the serial link. For SerialEvent::DataReceived (data
/// received) decodes the frame into STATUS_BYTE, FREQ and GENERATION, notes
/// its time, shows the frequency, re-arms the watchdog and, while RUNNING is
/// 1, computes DFREQ, THICKNESS and RATE (Å/s over the time the last four
/// frame intervals span) and shows them; then tells the frame observers,
/// with the figures of the time to go (endpointFigures) in the report. Any
/// other event, and a read of fewer than four bytes, changes nothing.
void onSerialEvent(MainContext& ctx, SerialEvent event);

}  // namespace vzr
