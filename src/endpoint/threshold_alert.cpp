/*
 * Follows the live thickness of one layer and raises an alert in two stages, at a share of the
 * threshold and at the threshold itself. Each frame is turned into the stage it reaches and
 * compared with raised_, the stage already announced; show() derives the display's colour from
 * raised_ alone.
 */
#include "endpoint/threshold_alert.h"

namespace vzr {
namespace {

// Whether `thicknessA` has reached `percent` % of `thresholdA`, in whole
// numbers where they are whole, so that exactly the share counts as reached.
bool reached(double thicknessA, int thresholdA, int percent) {
  // At 90 % of 1000 Å, a thickness of 900 Å gives 90000 on both sides and counts as reached.
  return thicknessA * 100.0 >= static_cast<double>(thresholdA) * percent;
}

}  // namespace

ThresholdAlert::ThresholdAlert(int percent, Control& display, Bell* bell, Clock& clock,
                               const std::vector<AlertObserver*>& observers)
    : percent_(percent), display_(display), bell_(bell), clock_(clock), observers_(observers) {}

void ThresholdAlert::runStarted(const RunStartReport& start) {
  clear();
  layer_ = start.layer;
  material_ = start.material;
}

void ThresholdAlert::runStopped(const RunStopReport&) {
  clear();
}

void ThresholdAlert::frameDecoded(const FrameReport& frame) {
  if (!frame.running || frame.layer != layer_ || frame.thresholdA <= 0) {
    clear();
    return;
  }
  // Against the threshold now in force: what it no longer reaches is withdrawn.
  int holds = 0;
  if (reached(frame.thicknessA, frame.thresholdA, percent_)) holds = 1;
  if (reached(frame.thicknessA, frame.thresholdA, 100)) holds = 2;
  // With 90 %, red at 1000 Å and a threshold raised from 1000 to 1100, the second stage no longer
  // holds but the first does (100000 >= 99000), so the display returns to amber.
  if (holds < raised_ && frame.thresholdA != thresholdA_) {
    raised_ = holds;
    show();
  }
  thresholdA_ = frame.thresholdA;
  // A frame that jumps past both shares raises both in turn, with a report for each.
  if (raised_ < 1 && holds >= 1) raise(1, frame);
  if (raised_ < 2 && holds >= 2) raise(2, frame);
}

void ThresholdAlert::raise(int level, const FrameReport& frame) {
  raised_ = level;
  show();
  if (bell_ != nullptr) bell_->ring();
  const AlertReport report{clock_.now(),     frame.layer,      material_,
                           frame.thresholdA, frame.thicknessA, level == 1 ? percent_ : 100};
  for (AlertObserver* o : observers_) o->alertRaised(report);
}

void ThresholdAlert::show() {
  if (raised_ == 0) {
    if (own_) display_.background = *own_;
    own_.reset();
    return;
  }
  // Saved only at the first colouring; otherwise the step from amber to red would save amber as
  // the display's own colour.
  if (!own_) own_ = display_.background;
  display_.background = raised_ == 1 ? colours::kAlertAmber : colours::kAlertRed;
}

void ThresholdAlert::clear() {
  raised_ = 0;
  thresholdA_ = 0;
  show();
}

}  // namespace vzr
