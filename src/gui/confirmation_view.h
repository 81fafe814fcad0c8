#pragma once

#include <QWidget>
#include <string_view>

#include "gui/control_binder.h"
#include "gui/event_hook.h"
#include "gui/layout_widgets.h"
#include "gui/library_link.h"
#include "library/material_library_window.h"

namespace vzr::gui {

/// The confirmation window of the library's editing commands on screen, not
/// modal: the prompt, the boxes for a material's name, density and Z factor,
/// and the answers "Да" and "Нет". What the operator types goes to the core
/// as it is typed; closing the window answers "Нет". Enter in a box does
/// nothing (the answer is a button's). Nothing here decides.
class ConfirmationView : public QWidget {
  Q_OBJECT
 public:
  /// A separate window that belongs to `owner` (it closes with the program).
  ConfirmationView(double logicalDpi, QWidget* owner);

  /// Connects the view to the core, which must outlive it; `afterEvent`
  /// draws every window after the core has handled an event here.
  void attach(MaterialLibraryWindow* core, AfterEvent afterEvent);
  /// Draws every control whose state differs from what is on screen; true
  /// when anything changed.
  bool render();

  /// The widgets by control name (Label1, nameBox, yes, ...).
  QWidget* widget(std::string_view name) const { return widgets_.widget(name); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  LayoutWidgets widgets_;
  ControlBinder binder_;
  LibraryLink link_;
};

}  // namespace vzr::gui
