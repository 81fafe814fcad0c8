#pragma once

#include <functional>

#include "gui/event_hook.h"
#include "library/material_library_window.h"

namespace vzr::gui {

/// The way from one of the library's windows on screen to the core of the
/// library window: an operator's action there is handed to the core, and
/// then every window of the program is drawn.
class LibraryLink {
 public:
  /// `afterEvent` draws every window; the core must outlive the link.
  void attach(MaterialLibraryWindow* core, AfterEvent afterEvent);
  /// Null until attached.
  MaterialLibraryWindow* core() const { return core_; }
  /// Runs `handler` on the core, then draws every window; nothing until attached.
  void operatorAction(const std::function<void(MaterialLibraryWindow&)>& handler) const;

 private:
  MaterialLibraryWindow* core_ = nullptr;
  AfterEvent afterEvent_;
};

}  // namespace vzr::gui
