#pragma once

#include <QObject>
#include <functional>

namespace vzr::gui {

/// Turns SIGINT, SIGTERM and SIGHUP (Ctrl+C, a shutdown, a logout) into a
/// call on the user-interface thread, also while a modal box runs its own
/// event loop. Install it before start-up, so that a signal under the
/// start-up port message is handled too. Does nothing on Windows.
class SignalExit : public QObject {
 public:
  /// `onSignal` runs once per delivered signal, from the event loop.
  explicit SignalExit(std::function<void()> onSignal);
  ~SignalExit() override;
  SignalExit(const SignalExit&) = delete;
  SignalExit& operator=(const SignalExit&) = delete;

 private:
  std::function<void()> onSignal_;
};

}  // namespace vzr::gui
