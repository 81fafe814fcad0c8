#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <functional>

namespace vzr::gui {

/// Draws the view after events, but not more often than a person can read
/// it: an event after a quiet spell is drawn at once, and so are the few
/// events of normal work (ten frames and a few ticks a second); events that
/// come faster (a device flooding the line) are drawn at `maxPerSecond`, the
/// state after the last of them included. A drawing that changed nothing
/// costs nothing of the budget.
class RenderPacer {
 public:
  /// `render` draws the view and tells whether anything on screen changed.
  /// `clockMs` gives the time in ms the budget is counted on (a steady clock
  /// when none is given; a test gives one it sets).
  RenderPacer(std::function<bool()> render, double maxPerSecond, int burst = 4,
              std::function<qint64()> clockMs = {});
  RenderPacer(const RenderPacer&) = delete;
  RenderPacer& operator=(const RenderPacer&) = delete;

  /// An event has changed the model: draw now, or as soon as the budget allows.
  void request();

  /// The drawing rate for a screen of `hz` refreshes per second: never more
  /// than the screen shows, and at most 25 a second (a screen that reports
  /// nothing counts as 60 Hz).
  static double rateFor(double hz);

 private:
  void renderNow();
  void refill();

  std::function<bool()> render_;
  double perMs_;
  double burst_;
  double tokens_;
  std::function<qint64()> clockMs_;
  qint64 lastRefill_ = 0;
  QTimer pending_;
};

}  // namespace vzr::gui
