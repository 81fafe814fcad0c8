#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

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
  /// How far local time is ahead of UTC at `days` (a value of now()), in
  /// seconds; 0 where the platform does not know the local time zone.
  virtual int utcOffsetSeconds(double days) {
    (void)days;
    return 0;
  }
  /// Milliseconds on a clock that only moves forward, whatever is done to
  /// the wall clock: for the spacing of frames (the rate, a reading's age).
  virtual std::int64_t steadyMs() = 0;
};

/// The system's bell: one short sound, and returns at once.
class Bell {
 public:
  virtual ~Bell() = default;
  virtual void ring() = 0;
};

/// Modal message boxes with one OK button, and questions. Returns when the
/// box is closed; other events (timers, frames) may run while it is open.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void message(std::string_view text, std::string_view title) = 0;
  /// A modal question with the buttons "Да" and "Нет": true when the
  /// operator chose "Да". "Нет" is the default button (Enter or Space meant
  /// for something else answers no), and closing the box answers no too.
  virtual bool question(std::string_view text, std::string_view title) = 0;
  /// A message that does not block: returns at once and leaves a box with one
  /// OK button on screen, not modal and without taking the focus, until the
  /// operator closes it. For what the operator must learn while a deposition
  /// goes on.
  virtual void notice(std::string_view text, std::string_view title) = 0;
  /// A message box of the program is open now (a handler running under it
  /// must not stack another one on top).
  virtual bool showing() const = 0;
};

/// Hands work from the program's other threads (the writers of its files,
/// the network) to the user-interface thread, where alone the window and the
/// dialogs may be used.
class UiPoster {
 public:
  virtual ~UiPoster() = default;
  /// Queues `task` to run on the user-interface thread as an event of its
  /// own, after the events already waiting, and returns at once; tasks run
  /// in the order they were posted. Any thread may call it while the poster
  /// exists (UiRelay keeps a thread from calling it later).
  virtual void post(std::function<void()> task) = 0;
};

/// Lets the user-interface events that are waiting run now, from inside a
/// handler that reads a file field by field. Handlers of those events may call
/// back into the window whose handler is running.
class EventPump {
 public:
  virtual ~EventPump() = default;
  virtual void processPendingEvents() = 0;
};

/// The platform's modal open and save file dialogs. A filter lists
/// description and pattern pairs, each part ended by "|" except perhaps the
/// last ("(*.VZR)|*.VZR"); patterns match names in any letter case. Other
/// events (timers, frames) may run while a dialog is open.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  /// The path of the file chosen to be read, or nothing when cancelled. The
  /// file need not exist: opening it is the caller's to try and report.
  virtual std::optional<std::string> openFile(std::string_view title, std::string_view filter) = 0;
  /// The path to write to, exactly as chosen (no extension added), or
  /// nothing when cancelled. Never asks whether to replace a file.
  virtual std::optional<std::string> saveFile(std::string_view title, std::string_view filter) = 0;
};

/// Where the program's data files live (the program's folder, or --data-dir).
class FileLocations {
 public:
  virtual ~FileLocations() = default;
  /// The folder, without a trailing separator.
  virtual std::string dataDir() const = 0;
};

/// Pictures of the two plots as the operator sees them, for the records of a run.
class PlotSnapshots {
 public:
  virtual ~PlotSnapshots() = default;
  /// Takes the two plots as they stand now, at once and on the
  /// user-interface thread, and returns the job that writes them as one PNG
  /// picture (the thickness plot above the rate plot) to a path (UTF-8): it
  /// encodes and writes on whichever thread runs it, and the name holds the
  /// whole picture or nothing new, whatever stops the write.
  virtual std::function<Status(const std::string& path)> take() = 0;
};

/// The items of the "Слой" menu, in menu order.
enum class LayerMenuItem { inslayer, dellayer, em };

/// Pop-up menus over the main window.
class PopupMenus {
 public:
  virtual ~PopupMenus() = default;
  /// Pops the "Слой" menu up at the pointer and returns when it closes (other
  /// events, timers and frames, may run while it is open): the item chosen,
  /// or nothing when the operator closed the menu without choosing.
  virtual std::optional<LayerMenuItem> layerMenu() = 0;
};

}  // namespace vzr
