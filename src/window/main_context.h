#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "state/program_state.h"
#include "window/canvas.h"
#include "window/controls.h"
#include "window/observers.h"
#include "window/serial_link.h"
#include "window/services.h"
#include "window/window_calls.h"

namespace vzr {

/// The intervals of the main window's timers, in ms.
inline constexpr int kWatchdogMs = 2000;    ///< Timer1: a full interval without a frame
inline constexpr int kBlinkMs = 500;        ///< Timer2
inline constexpr int kRunTickMs = 50;       ///< Timer5
inline constexpr int kPollMs = 100;         ///< Timer11
inline constexpr int kNoResponseMs = 2000;  ///< Timer12

/// The timers of the main window.
struct MainTimers {
  std::unique_ptr<Timer> Timer1;   ///< generation watchdog, kWatchdogMs
  std::unique_ptr<Timer> Timer2;   ///< no-generation blink, kBlinkMs
  std::unique_ptr<Timer> Timer5;   ///< run tick, kRunTickMs
  std::unique_ptr<Timer> Timer11;  ///< poll, kPollMs
  std::unique_ptr<Timer> Timer12;  ///< start-up no-response message, kNoResponseMs
};

/// The platform services the main window uses.
struct MainServices {
  SerialLink& link;
  TimerFactory& timerFactory;
  Clock& clock;
  Dialogs& dialogs;
  FileLocations& files;
  Canvas& pic1;  ///< thickness plot
  Canvas& pic2;  ///< rate plot
  FileDialogs& fileDialogs;
  /// The pop-up "Слой" menu of the row labels; without one a right click
  /// opens no menu.
  PopupMenus* popup = nullptr;
  /// Pictures of the plots for the records of a run; without it none are written.
  PlotSnapshots* snapshots = nullptr;
  /// The system's bell (the threshold alert); without one the alert is silent.
  Bell* bell = nullptr;
  /// The user-interface thread for the writers' threads: what they meet is
  /// told as it happens. Without one it is told at the next event of a run.
  UiPoster* poster = nullptr;
};

/// What every handler of the main window works on: the shared program state,
/// the window's controls, its timers and the services. The main window owns
/// it and hands it to the feature handlers by reference.
struct MainContext {
  ProgramState& s;
  MainControls& c;
  MainServices svc;
  MainTimers timers;
  /// The material library window ("Вставить" shows it); none in tests that
  /// do not need it.
  LibraryWindowCalls* library = nullptr;
  /// The no-response message is on screen (its box is modal, and timers
  /// keep firing while it is open).
  bool noResponseOpen = false;
  /// The operator has been told that the run log is full; cleared with the log.
  bool runLogFullTold = false;
  /// When (steadyMs) the run tick last found the clock second it had found
  /// before; none at a run's start and after the clock was set.
  std::optional<std::int64_t> lastTickInSameSecondMs{};
  /// The cell the operator has typed into and not yet left: its text is
  /// what was typed, its layer still holds the value it had.
  std::optional<CellPlace> typedCell{};
  /// KCAL holds the value read from the settings file (start-up got that
  /// far), so the exit may write it back.
  bool kcalLoaded = false;
  /// Told of every decoded frame and of the run's course (run logs, live
  /// values, crystal life); the composition registers them. None by default.
  std::vector<FrameObserver*> frameObservers{};
  std::vector<RunObserver*> runObservers{};
  /// Told of threshold alerts (the run summary, MQTT).
  std::vector<AlertObserver*> alertObservers{};
  /// Told of the port opened, failed or lost (the Modbus status word, the
  /// run summary).
  std::vector<LinkObserver*> linkObservers{};
  /// Told of the watchdog finding no frame (the Modbus status word).
  std::vector<SilenceObserver*> silenceObservers{};
};

/// Enables a timer that is not running; a running timer keeps its countdown.
inline void enable(const std::unique_ptr<Timer>& t) {
  if (t && !t->isActive()) t->start();
}
/// Disables a timer, if there is one.
inline void disable(const std::unique_ptr<Timer>& t) {
  if (t) t->stop();
}

}  // namespace vzr
