#pragma once

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/library_layout.h"
#include "gui/event_hook.h"
#include "gui/widget_helpers.h"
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
  QWidget* widget(std::string_view name, int row = 0) const;
  /// The menu items by control name (delmat, insmat, cormat, moveup, movedown).
  QAction* menuAction(std::string_view name) const;
  /// The client area below the menu bar.
  QWidget* client() const { return client_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Press {
    enum class Target { Name, Value, Icon } target;
    int row;
  };
  void build();
  void buildMenu();
  void bindControls();
  bool renderIcon();
  bool renderWidth();
  void handled();

  TwipScale scale_;
  MaterialLibraryWindow* core_ = nullptr;
  AfterEvent afterEvent_;
  QWidget* client_ = nullptr;
  std::map<std::pair<std::string, int>, QWidget*> widgets_;
  std::map<QObject*, Press> pressTargets_;
  std::map<std::string, QAction*> actions_;
  std::vector<ControlBinding> bindings_;
  std::vector<std::pair<const MenuItem*, QAction*>> menuBindings_;
  std::string shownCaption_;
  std::optional<PictureControl> shownIcon_;
  std::optional<std::optional<int>> shownWidth_;
  bool shownVisible_ = false;
};

}  // namespace vzr::gui
