#pragma once

#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "gui/event_hook.h"
#include "gui/widget_helpers.h"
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
  QWidget* widget(std::string_view name) const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void handled();

  TwipScale scale_;
  MaterialLibraryWindow* core_ = nullptr;
  AfterEvent afterEvent_;
  std::map<std::string, QWidget*> widgets_;
  std::vector<ControlBinding> bindings_;
  std::string shownCaption_;
  bool shownVisible_ = false;
};

}  // namespace vzr::gui
