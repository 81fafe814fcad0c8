#pragma once

#include <QApplication>
#include <array>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/main_window.h"
#include "gui/library_host.h"
#include "gui/main_view.h"
#include "gui/notice_key_guard.h"
#include "gui/plot_snapshots.h"
#include "gui/qt_file_dialogs.h"
#include "gui/qt_popup_menu.h"
#include "gui/qt_serial_link.h"
#include "gui/qt_services.h"
#include "gui/qt_timer.h"
#include "gui/render_pacer.h"
#include "state/program_state.h"

namespace vzr::sim {
class PtyMonitor;
}

namespace vzr::gui {

/// The whole program: the core main window wired to its Qt services and its
/// view. Construct after QApplication; start() shows the window and runs the
/// start-up sequence.
class Application {
 public:
  /// defaultDataDir: the data folder when --data-dir is not given (the
  /// program's folder, or the per-user folder of an installed program).
  Application(const CommandLine& options, std::string defaultDataDir);
  ~Application();

  /// Runs start-up and then shows the window. Fails only when the simulated
  /// monitor cannot be made.
  Status start();
  /// The exit asked for by a signal: the exit sequence without any box, the
  /// lost coefficient reported on standard error, and the process ended at
  /// once, with status 1 when KCAL could not be kept and 0 otherwise.
  [[noreturn]] void endBySignal();

  MainView& view() { return *view_; }
  MainWindow& core() { return *core_; }
  QtSerialLink& link() { return *link_; }
  LibraryHost& library() { return *library_; }
  ProgramState& state() { return state_; }

 private:
  CommandLine options_;
  std::string dataDir_;
  ProgramState state_;
#ifndef _WIN32
  std::unique_ptr<sim::PtyMonitor> simulator_;
#endif
  std::array<std::unique_ptr<QtCanvas>, 2> canvases_;
  std::unique_ptr<QtPlotSnapshots> snapshots_;
  std::unique_ptr<MainView> view_;
  std::unique_ptr<RenderPacer> pacer_;
  std::unique_ptr<QtSerialLink> link_;
  std::unique_ptr<QtTimerFactory> timers_;
  QtClock clock_;
  QtBell bell_;
  // Before the core, whose writers' threads post to it, so that it goes after them.
  QtUiPoster poster_;
  std::unique_ptr<QtDialogs> dialogs_;
  std::unique_ptr<NoticeKeyGuard> noticeKeys_;
  std::unique_ptr<QtFileLocations> files_;
  std::unique_ptr<QtFileDialogs> fileDialogs_;
  std::unique_ptr<QtPopupMenus> popups_;
  std::unique_ptr<MainWindow> core_;
  std::unique_ptr<LibraryHost> library_;
};

/// The machine's serial ports as device paths (real ports only).
std::vector<std::string> systemSerialPorts();

/// The logical dots per inch of the primary screen (96 when there is none).
double screenLogicalDpi();

}  // namespace vzr::gui
