/*
 * Builds the library's core window and its two views on the first show, then passes later shows
 * and redraws on to them. The core is made first because the views attach to it, and show draws
 * once the core has changed its state.
 */
#include "gui/library_host.h"

namespace vzr::gui {

LibraryHost::LibraryHost(ProgramState& state, MainWindowCalls& main, Dialogs& dialogs,
                         FileLocations& files, double logicalDpi, QWidget* owner,
                         AfterEvent afterEvent)
    : state_(state),
      main_(main),
      dialogs_(dialogs),
      files_(files),
      dpi_(logicalDpi),
      owner_(owner),
      afterEvent_(std::move(afterEvent)) {}

LibraryHost::~LibraryHost() {
  // The views go before the core they draw.
  confirmation_.reset();
  view_.reset();
}

void LibraryHost::show() {
  // The three objects are made together, so the core alone tells whether they exist.
  if (!core_) {
    core_ = std::make_unique<MaterialLibraryWindow>(state_, main_,
                                                    LibraryServices{dialogs_, files_, pump_});
    view_ = std::make_unique<LibraryView>(dpi_, owner_);
    confirmation_ = std::make_unique<ConfirmationView>(dpi_, owner_);
    view_->attach(core_.get(), afterEvent_);
    confirmation_->attach(core_.get(), afterEvent_);
  }
  core_->show();
  render();
}

bool LibraryHost::render() {
  bool changed = false;
  if (view_ && view_->render()) changed = true;
  // Both views are drawn even when the first has changed.
  if (confirmation_ && confirmation_->render()) changed = true;
  return changed;
}

}  // namespace vzr::gui
