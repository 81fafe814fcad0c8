#include "window/ui_relay.h"

#include <mutex>
#include <utility>

namespace vzr {

struct UiRelay::Line {
  std::mutex mutex;
  // Both cleared by the relay's end, on the user-interface thread.
  UiPoster* poster = nullptr;
  std::function<void()> onUiThread;
  bool waiting = false;  // a task is posted and has not run yet

  static void wake(const std::shared_ptr<Line>& line) {
    const std::lock_guard lock(line->mutex);
    if (line->poster == nullptr || line->waiting) return;
    line->waiting = true;
    // Under the lock, so that the relay's end cannot come between the test
    // and the post and leave a poster that is gone to be called.
    line->poster->post([line] {
      std::function<void()> run;
      {
        const std::lock_guard inner(line->mutex);
        line->waiting = false;
        run = line->onUiThread;
      }
      // The owner goes only on this thread, so it is still there.
      if (run) run();
    });
  }
};

UiRelay::UiRelay(UiPoster* poster, std::function<void()> onUiThread)
    : line_(std::make_shared<Line>()) {
  line_->poster = poster;
  line_->onUiThread = std::move(onUiThread);
}

UiRelay::~UiRelay() {
  const std::lock_guard lock(line_->mutex);
  line_->poster = nullptr;
  line_->onUiThread = nullptr;
}

std::function<void()> UiRelay::wake() const {
  return [line = line_] { Line::wake(line); };
}

}  // namespace vzr
