#pragma once

#include <string>
#include <string_view>

#include "plots/rate_scale.h"
#include "window/main_context.h"
#include "window/window_calls.h"

namespace vzr {

/// The main window's behaviour: owns its controls and timers, shares the
/// program state with the library window, and routes every event to the
/// handler of its feature. The Qt layer calls these entry points and draws
/// controls() afterwards.
class MainWindow : public MainWindowCalls {
 public:
  /// Creates the window with its initial controls and its timers (not yet
  /// running) and takes the serial link's notification.
  MainWindow(ProgramState& state, MainServices services);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  /// Start-up: starts the timers, resets the program, opens port 1, shows the
  /// empty table and plots, reads KCAL. Runs once, before any event.
  void startUp();
  /// The exit command and closing the window: writes KCAL back. The caller
  /// then ends the event loop.
  void exit();

  void portChosen(std::string_view text);
  void rateScalePressed(MouseButton button);
  void scrollChanged(int value);
  /// "Вставить": shows the material library window (creating it on first use).
  void inslayerChosen();

  // The calls of the material library window.
  void insertLayer() override;
  void showTab() override;
  void setText18(std::string text) override;

  MainContext& context() { return ctx_; }
  const MainControls& controls() const { return controls_; }
  ProgramState& state() { return ctx_.s; }

 private:
  MainControls controls_;
  MainContext ctx_;
};

}  // namespace vzr
