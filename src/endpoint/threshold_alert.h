#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/colour.h"
#include "window/controls.h"
#include "window/observers.h"
#include "window/services.h"

namespace vzr {

/// The least and the greatest share of the threshold an alert may be set at.
inline constexpr int kLeastAlertPercent = 1;
inline constexpr int kGreatestAlertPercent = 99;

/// The colours of the threshold display once the alert's share and once the
/// threshold itself is reached.
namespace colours {
inline constexpr Rgb kAlertAmber{255, 191, 0};
inline constexpr Rgb kAlertRed = kRed;
}  // namespace colours

/// The threshold alert: when the live thickness of a running layer first
/// reaches `percent` % of its threshold, the threshold display turns amber,
/// at 100 % red; the bell sounds once at each and the alert observers are
/// told of each crossing. Within a run each is raised once, whatever the
/// thickness does afterwards (noise around the share does not raise it
/// again). A threshold changed during the run is followed at once: a share
/// the thickness lies below against the new threshold is withdrawn (the
/// display shows what is still reached) and raised again when it is reached
/// anew. A stop, and a frame of another layer, clear it: the display gets
/// the colour it had back.
class ThresholdAlert : public FrameObserver, public RunObserver {
 public:
  /// `percent` from kLeastAlertPercent to kGreatestAlertPercent; `bell` may
  /// be none (a silent alert). `observers` are told of each crossing and
  /// must outlive the alert.
  ThresholdAlert(int percent, Control& display, Bell* bell, Clock& clock,
                 const std::vector<AlertObserver*>& observers);

  void frameDecoded(const FrameReport& frame) override;
  void runStarted(const RunStartReport& start) override;
  void secondTaken(const RunSampleReport&) override {}
  void runStopped(const RunStopReport&) override;

  /// The shares raised so far in this run: 0 none, 1 the alert's, 2 also 100 %.
  int raised() const { return raised_; }

 private:
  void raise(int level, const FrameReport& frame);
  void show();
  void clear();

  const int percent_;
  Control& display_;
  Bell* bell_;
  Clock& clock_;
  const std::vector<AlertObserver*>& observers_;
  int raised_ = 0;
  std::optional<Rgb> own_;  // the display's colour before the alert, while one is raised
  int layer_ = 0;
  std::string material_;
  int thresholdA_ = 0;  // of the frame before, to tell a threshold changed
};

}  // namespace vzr
