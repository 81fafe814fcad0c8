#pragma once

#include <QWidget>

#include "gui/event_hook.h"
#include "window/services.h"

namespace vzr::gui {

class MainView;

/// The "Слой" menu popped up at the pointer with QMenu::exec: the items and
/// their captions as in the menu bar, each available as its menu-bar twin is.
/// The menu has actions of its own, so choosing one reaches the core only
/// through the returned item, never a second time through the menu bar.
class QtPopupMenus : public PopupMenus {
 public:
  /// beforeShow draws the window first, so the highlighted row shows under the menu.
  explicit QtPopupMenus(AfterEvent beforeShow) : beforeShow_(std::move(beforeShow)) {}
  /// The window the menu pops up over; until there is one, no menu pops up.
  void setView(MainView* view) { view_ = view; }
  std::optional<LayerMenuItem> layerMenu() override;

 private:
  MainView* view_ = nullptr;
  AfterEvent beforeShow_;
};

}  // namespace vzr::gui
