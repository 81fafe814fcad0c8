#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vzr {

/// A timer on the user-interface thread. While enabled it fires its handler
/// every interval; an interval of 0 never fires.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void setInterval(int ms) = 0;
  virtual int interval() const = 0;
  /// Enables the timer; the first firing comes one full interval from now.
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;
};

/// Makes timers. The handler runs on the user-interface thread, one event at a time.
class TimerFactory {
 public:
  virtual ~TimerFactory() = default;
  virtual std::unique_ptr<Timer> create(std::function<void()> onFire) = 0;
};

/// The wall clock as a date-time counting days, with one-second resolution.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() = 0;
};

/// Modal message boxes with one OK button. Returns when the box is closed;
/// other events (timers, frames) may run while it is open.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void message(std::string_view text, std::string_view title) = 0;
  /// A message that does not block: returns at once and leaves a box with one
  /// OK button on screen, not modal and without taking the focus, until the
  /// operator closes it. For what the operator must learn while a deposition
  /// goes on.
  virtual void notice(std::string_view text, std::string_view title) = 0;
  /// A message box of the program is open now (a handler running under it
  /// must not stack another one on top).
  virtual bool showing() const = 0;
};

/// Lets the user-interface events that are waiting run now, from inside a
/// handler that reads a file field by field. Handlers of those events may call
/// back into the window whose handler is running.
class EventPump {
 public:
  virtual ~EventPump() = default;
  virtual void processPendingEvents() = 0;
};

/// Where the program's data files live (the program's folder, or --data-dir).
class FileLocations {
 public:
  virtual ~FileLocations() = default;
  /// The folder, without a trailing separator.
  virtual std::string dataDir() const = 0;
};

}  // namespace vzr
