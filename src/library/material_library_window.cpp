/*
 * Holds the state and controls of the library window and passes its events to the free functions
 * that carry them out. These work through one LibraryContext, ctx_, built from this object's
 * members. The first show loads the file; later ones only make the window visible.
 */
#include "library/material_library_window.h"

#include "library/library_icon.h"
#include "library/library_load.h"
#include "library/material_pick.h"

namespace vzr {

MaterialLibraryWindow::MaterialLibraryWindow(ProgramState& state, MainWindowCalls& main,
                                             LibraryServices services)
    : controls_(initialLibraryControls()),
      confirm_(initialConfirmationControls()),
      ctx_{state, lib_, controls_, confirm_, services, main} {}

void MaterialLibraryWindow::show() {
  if (!lib_.created) {
    // Set before the load and kept when it fails, so a later show does not read the file again.
    lib_.created = true;
    // A show that comes while the first load runs (its events are let
    // through) only shows the rows read so far.
    if (!Form_Load(ctx_)) return;
  }
  controls_.visible = true;
}

void MaterialLibraryWindow::closed() {
  controls_.visible = false;
}

// The vzr:: prefix is needed in forwarders like this one: the member of the same name hides the
// free function.
void MaterialLibraryWindow::namePressed(int row, MouseButton button) {
  vzr::namePressed(ctx_, row, button);
}

void MaterialLibraryWindow::valuePressed(int row, MouseButton button) {
  vzr::valuePressed(ctx_, row, button);
}

void MaterialLibraryWindow::iconClicked() {
  Image1Click(ctx_);
}

void MaterialLibraryWindow::delmatChosen() {
  vzr::delmatChosen(ctx_);
}

void MaterialLibraryWindow::insmatChosen() {
  vzr::insmatChosen(ctx_);
}

void MaterialLibraryWindow::cormatChosen() {
  vzr::cormatChosen(ctx_);
}

void MaterialLibraryWindow::moveupChosen() {
  vzr::moveupChosen(ctx_);
}

void MaterialLibraryWindow::movedownChosen() {
  vzr::movedownChosen(ctx_);
}

void MaterialLibraryWindow::confirmationTyped(ConfirmationBox box, std::string text) {
  vzr::confirmationTyped(ctx_, box, std::move(text));
}

void MaterialLibraryWindow::confirmationAccepted() {
  vzr::confirmationAccepted(ctx_);
}

void MaterialLibraryWindow::confirmationDeclined() {
  vzr::confirmationDeclined(ctx_);
}

}  // namespace vzr
