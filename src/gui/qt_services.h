#pragma once

#include <QDateTime>
#include <QWidget>
#include <string>

#include "gui/event_hook.h"
#include "window/services.h"

namespace vzr::gui {

/// Modal message boxes with one OK button and no icon.
class QtDialogs : public Dialogs {
 public:
  /// beforeShow draws the window first, so the box stands over current values.
  QtDialogs(QWidget* parent, AfterEvent beforeShow)
      : parent_(parent), beforeShow_(std::move(beforeShow)) {}
  void message(std::string_view text, std::string_view title) override;

 private:
  QWidget* parent_;
  AfterEvent beforeShow_;
};

/// Pending events run from inside a handler: the windows are drawn first, so
/// that what the handler has changed so far is on screen, then every waiting
/// event is handled.
class QtEventPump : public EventPump {
 public:
  explicit QtEventPump(AfterEvent beforeEvents) : beforeEvents_(std::move(beforeEvents)) {}
  void processPendingEvents() override;

 private:
  AfterEvent beforeEvents_;
};

/// The wall clock as days since 1899-12-30, whole seconds.
class QtClock : public Clock {
 public:
  double now() override;
};

/// The data folder: --data-dir, or the folder that holds the program.
class QtFileLocations : public FileLocations {
 public:
  explicit QtFileLocations(std::string dir) : dir_(std::move(dir)) {}
  std::string dataDir() const override { return dir_; }

 private:
  std::string dir_;
};

}  // namespace vzr::gui
