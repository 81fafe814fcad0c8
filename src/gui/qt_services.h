#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gui/event_hook.h"
#include "window/services.h"

namespace vzr::gui {

/// A notice: a message box that stays over the window without blocking it or
/// taking the focus, placed clear of what the operator watches. Its OK is the
/// default button (Enter presses it) only while the box is the active window.
class NoticeBox : public QMessageBox {
 public:
  /// keepClear gives the areas (global coordinates) the box must not hide.
  NoticeBox(const QString& title, const QString& text, QWidget* parent,
            std::function<std::vector<QRect>()> keepClear);
  QPushButton* okButton() const;
  /// Moves the box beside its parent window, or where it hides the least of
  /// the areas to keep clear (noticePosition).
  void place();

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void showDefault();
  std::function<std::vector<QRect>()> keepClear_;
};

/// Message boxes with no icon: modal messages with one OK button, modal
/// questions with "Да" and "Нет", and notices (NoticeBox). The notices stand
/// in one box, so that all of them are readable and one place is kept clear
/// of what the operator watches: each title once, with its latest text; the
/// box closed by the operator has been read, and the next notice begins a
/// new one.
class QtDialogs : public Dialogs {
 public:
  /// beforeShow draws the window first, so the box stands over current values.
  QtDialogs(QWidget* parent, AfterEvent beforeShow)
      : parent_(parent), beforeShow_(std::move(beforeShow)) {}
  void message(std::string_view text, std::string_view title) override;
  /// "Нет" is the default and the escape button and holds the focus, so
  /// Enter, Space and Escape answer no; only a click on "Да" (or Tab to it
  /// first) answers yes.
  bool question(std::string_view text, std::string_view title) override;
  /// A notice while earlier ones are still open is added to their box
  /// (under its title, when there are several), or replaces the text of
  /// the one of its title.
  void notice(std::string_view text, std::string_view title) override;
  /// The notice on screen, if any.
  NoticeBox* openNotice() const { return notice_; }
  /// True while a notice is on screen.
  bool noticeStanding() const;
  /// The areas a notice must not hide.
  void setKeepClear(std::function<std::vector<QRect>()> keepClear) {
    keepClear_ = std::move(keepClear);
  }
  bool showing() const override { return open_ > 0; }
  /// The window the boxes stand over (none: they stand alone).
  void setParent(QWidget* parent) { parent_ = parent; }

 private:
  QWidget* parent_;
  int open_ = 0;
  AfterEvent beforeShow_;
  QPointer<NoticeBox> notice_;
  // The notices in the box on screen, in the order they came: title, text.
  std::vector<std::pair<QString, QString>> standing_;
  std::function<std::vector<QRect>()> keepClear_;
};

/// The user-interface thread for the program's other threads: each task is a
/// queued call on an object of the poster's own, which lives on that thread.
class QtUiPoster : public UiPoster {
 public:
  void post(std::function<void()> task) override;

 private:
  QObject receiver_;
};

/// Pending events run from inside a handler: every waiting event is handled
/// (each one drawn by its own handler). The first call does so, and every
/// later call once a millisecond has passed since the last time.
class QtEventPump : public EventPump {
 public:
  void processPendingEvents() override;

 private:
  static constexpr qint64 kSliceNs = 1'000'000;
  QElapsedTimer sinceLastPass_;
};

/// The wall clock as days since 1899-12-30, whole seconds.
class QtClock : public Clock {
 public:
  double now() override;
  /// The local time zone's offset at that moment, daylight-saving time included.
  int utcOffsetSeconds(double days) override;
  std::int64_t steadyMs() override;
};

/// The system's bell through the toolkit (QApplication::beep).
class QtBell : public Bell {
 public:
  void ring() override;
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
