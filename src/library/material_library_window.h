#pragma once

#include <string>

#include "library/library_editing.h"
#include "window/library_context.h"
#include "window/window_calls.h"

namespace vzr {

/// The material library window's behaviour: owns its controls, its own state
/// and its confirmation window, shares the program state with the main
/// window, and routes every event to the handler of its feature. The first
/// show loads the library; afterwards the window is only shown and hidden.
/// The Qt layer calls these entry points and draws the controls afterwards.
class MaterialLibraryWindow : public LibraryWindowCalls {
 public:
  /// The window as created, hidden and not yet loaded; `main` and the
  /// services must outlive it.
  MaterialLibraryWindow(ProgramState& state, MainWindowCalls& main, LibraryServices services);
  MaterialLibraryWindow(const MaterialLibraryWindow&) = delete;
  MaterialLibraryWindow& operator=(const MaterialLibraryWindow&) = delete;

  /// Shows the window, not modal. The first show loads the library first,
  /// and a failed load leaves the window hidden.
  void show() override;
  /// The operator closed the window: it hides.
  void closed();

  /// A mouse press on the name cell of row 1..24 (the pick).
  void namePressed(int row, MouseButton button);
  /// A mouse press on the density or Z cell of row 1..24 (the selection).
  void valuePressed(int row, MouseButton button);
  /// A click on the collapse/expand icon.
  void iconClicked();

  /// "Удалить материал" (see delmatChosen in library_editing.h).
  void delmatChosen();
  /// "Вставить материал".
  void insmatChosen();
  /// "Коррекция материала".
  void cormatChosen();
  /// "вверх на позицию".
  void moveupChosen();
  /// "вниз на позицию".
  void movedownChosen();

  /// The operator typed into a box of the confirmation window.
  void confirmationTyped(ConfirmationBox box, std::string text);
  /// "Да" in the confirmation window.
  void confirmationAccepted();
  /// "Нет", or the confirmation window closed.
  void confirmationDeclined();

  /// What the views draw.
  const LibraryControls& controls() const { return controls_; }
  const ConfirmationControls& confirmation() const { return confirm_; }
  /// The window's own state (LIB_NAME, LIB_COUNT, EXPANDED, LIB_SEL, ...).
  const LibraryState& library() const { return lib_; }
  /// What the handlers work on.
  LibraryContext& context() { return ctx_; }

 private:
  LibraryState lib_;
  LibraryControls controls_;
  ConfirmationControls confirm_;
  LibraryContext ctx_;
};

}  // namespace vzr
