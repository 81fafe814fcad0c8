#pragma once

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <optional>
#include <string>

#include "app/library_layout.h"
#include "gui/control_binder.h"
#include "gui/event_hook.h"
#include "gui/layout_widgets.h"
#include "gui/library_link.h"
#include "library/material_library_window.h"

namespace vzr::gui {

/// The material library window on screen: its widgets created from the
/// layout table, each bound to its control in the core. It forwards presses
/// on the cells and the icon (the second press of a double click counts as a
/// press), the menu "mater" and closing the window to the core, and after
/// every event draws what changed. Nothing here decides.
class LibraryView : public QMainWindow {
  Q_OBJECT
 public:
  /// A separate window that belongs to `owner` (it closes with the program).
  LibraryView(double logicalDpi, QWidget* owner);

  /// Connects the view to the core, which must outlive it; `afterEvent`
  /// draws every window after the core has handled an event here.
  void attach(MaterialLibraryWindow* core, AfterEvent afterEvent);
  /// Draws every control whose state differs from what is on screen; true
  /// when anything changed.
  bool render();

  /// The widgets by control name (and row 1..24 for the cell arrays).
  QWidget* widget(std::string_view name, int row = 0) const { return widgets_.widget(name, row); }
  /// The menu items by control name (delmat, insmat, cormat, moveup, movedown).
  QAction* menuAction(std::string_view name) const { return widgets_.action(name); }
  /// The client area below the menu bar.
  QWidget* client() const { return client_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  /// A press on the cell or the icon of `e`.
  static void pressed(MaterialLibraryWindow& w, const LayoutElement& e, MouseButton button);
  bool renderIcon();
  bool renderWidth();

  LayoutWidgets widgets_;
  ControlBinder binder_;
  LibraryLink link_;
  QWidget* client_ = nullptr;
  QLabel* icon_ = nullptr;
  std::optional<PictureControl> shownIcon_;
  std::optional<std::optional<int>> shownWidth_;
};

}  // namespace vzr::gui
