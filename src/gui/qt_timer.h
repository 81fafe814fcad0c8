#pragma once

#include <QTimer>
#include <memory>

#include "gui/event_hook.h"
#include "window/services.h"

namespace vzr::gui {

/// Timers on QTimer with Qt::PreciseTimer, so the 100 ms poll holds its
/// cadence instead of being coalesced.
class QtTimerFactory : public TimerFactory {
 public:
  explicit QtTimerFactory(AfterEvent after) : after_(std::move(after)) {}
  std::unique_ptr<Timer> create(std::function<void()> onFire) override;

 private:
  AfterEvent after_;
};

}  // namespace vzr::gui
