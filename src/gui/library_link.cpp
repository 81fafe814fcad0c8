/*
 * Passes an operator's action to the attached core and then redraws, so that the windows show what
 * the action changed.
 */
#include "gui/library_link.h"

#include <utility>

namespace vzr::gui {

void LibraryLink::attach(MaterialLibraryWindow* core, AfterEvent afterEvent) {
  core_ = core;
  afterEvent_ = std::move(afterEvent);
}

void LibraryLink::operatorAction(const std::function<void(MaterialLibraryWindow&)>& handler) const {
  if (core_ == nullptr) return;
  handler(*core_);
  if (afterEvent_) afterEvent_();
}

}  // namespace vzr::gui
