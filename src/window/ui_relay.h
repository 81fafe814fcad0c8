#pragma once

#include <functional>
#include <memory>

#include "window/services.h"

namespace vzr {

/// How a thread of the program's own wakes the object that owns it on the
/// user-interface thread, for instance to tell the operator of a failure as
/// soon as the thread meets it. The owner makes the relay on the
/// user-interface thread with what is to run there, hands wake() to its
/// thread, and lets the relay go on the user-interface thread; the thread
/// may keep and call what wake() gave for as long as it likes, also after
/// the owner and the poster are gone, when it does nothing.
class UiRelay {
 public:
  /// `poster`: none makes every wake do nothing. `onUiThread` runs on the
  /// user-interface thread once for each wake, several wakes before it runs
  /// counting as one, and never after the relay is gone.
  UiRelay(UiPoster* poster, std::function<void()> onUiThread);
  ~UiRelay();
  UiRelay(const UiRelay&) = delete;
  UiRelay& operator=(const UiRelay&) = delete;

  /// What the thread calls: thread-safe, and returns at once.
  std::function<void()> wake() const;

 private:
  struct Line;
  std::shared_ptr<Line> line_;
};

}  // namespace vzr
