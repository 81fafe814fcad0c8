#pragma once

#include <QWidget>
#include <memory>

#include "gui/confirmation_view.h"
#include "gui/event_hook.h"
#include "gui/library_view.h"
#include "gui/qt_services.h"
#include "library/material_library_window.h"

namespace vzr::gui {

/// The material library window of the program as the main window sees it:
/// the core window and its two views are created on the first show (which
/// loads the library) and afterwards only shown and hidden.
class LibraryHost : public LibraryWindowCalls {
 public:
  /// `afterEvent` draws every window of the program; `owner` is the main
  /// view, which the library's windows belong to.
  LibraryHost(ProgramState& state, MainWindowCalls& main, Dialogs& dialogs, FileLocations& files,
              double logicalDpi, QWidget* owner, AfterEvent afterEvent);
  ~LibraryHost() override;
  LibraryHost(const LibraryHost&) = delete;
  LibraryHost& operator=(const LibraryHost&) = delete;

  void show() override;
  /// Draws the library's windows, once they exist; true when anything changed.
  bool render();

  /// Null until the first show.
  MaterialLibraryWindow* core() { return core_.get(); }
  LibraryView* view() { return view_.get(); }
  ConfirmationView* confirmation() { return confirmation_.get(); }

 private:
  ProgramState& state_;
  MainWindowCalls& main_;
  Dialogs& dialogs_;
  FileLocations& files_;
  double dpi_;
  QWidget* owner_;
  AfterEvent afterEvent_;
  QtEventPump pump_;
  std::unique_ptr<MaterialLibraryWindow> core_;
  std::unique_ptr<LibraryView> view_;
  std::unique_ptr<ConfirmationView> confirmation_;
};

}  // namespace vzr::gui
