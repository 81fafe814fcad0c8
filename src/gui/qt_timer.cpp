/*
 * Wraps QTimer so that a timeout runs the callback and then the after-event hook. The wrapper
 * keeps the requested interval and the started state itself, because QTimer stands still while the
 * interval is 0 or less.
 */
#include "gui/qt_timer.h"

namespace vzr::gui {
namespace {

class QtTimer : public Timer {
 public:
  QtTimer(std::function<void()> onFire, const AfterEvent& after) {
    timer_.setTimerType(Qt::PreciseTimer);
    // The hook is captured by value, so the timer can outlive its factory.
    QObject::connect(&timer_, &QTimer::timeout, [onFire = std::move(onFire), after] {
      onFire();
      if (after) after();
    });
  }
  void setInterval(int ms) override {
    interval_ = ms;
    if (ms <= 0) {
      // An interval of 0 never fires; QTimer would fire on every loop pass.
      timer_.stop();
      return;
    }
    timer_.setInterval(ms);
  }
  int interval() const override { return interval_; }
  void start() override {
    active_ = true;
    // Starting a running timer begins its interval afresh.
    if (interval_ > 0) timer_.start(interval_);
  }
  void stop() override {
    active_ = false;
    timer_.stop();
  }
  bool isActive() const override { return active_; }

 private:
  QTimer timer_;
  int interval_ = 0;
  bool active_ = false;
};

}  // namespace

std::unique_ptr<Timer> QtTimerFactory::create(std::function<void()> onFire) {
  return std::make_unique<QtTimer>(std::move(onFire), after_);
}

}  // namespace vzr::gui
