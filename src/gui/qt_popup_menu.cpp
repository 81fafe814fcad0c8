/*
 * Offers the layer menu as a short-lived copy of menu bar entries and runs it until the operator
 * chooses or dismisses it. The chosen copy is matched by pointer to its enum value.
 */
#include "gui/qt_popup_menu.h"

#include <QCursor>
#include <QMenu>
#include <utility>

#include "gui/main_view.h"

namespace vzr::gui {

std::optional<LayerMenuItem> QtPopupMenus::layerMenu() {
  if (view_ == nullptr) return std::nullopt;
  // Runs before the twins are copied, so a change it makes to them still reaches the menu.
  if (beforeShow_) beforeShow_();
  const std::pair<const char*, LayerMenuItem> items[] = {{"inslayer", LayerMenuItem::inslayer},
                                                         {"dellayer", LayerMenuItem::dellayer},
                                                         {"em", LayerMenuItem::em}};
  QMenu menu(view_);
  menu.setObjectName("AnalizPopup");
  std::vector<std::pair<QAction*, LayerMenuItem>> actions;
  for (const auto& [name, item] : items) {
    const QAction* twin = view_->menuAction(name);
    QAction* a = menu.addAction(twin->text());
    a->setObjectName(twin->objectName());
    a->setEnabled(twin->isEnabled());
    actions.emplace_back(a, item);
  }
  // A dismissed menu gives null, which matches no stored action, so the result is empty.
  const QAction* chosen = menu.exec(QCursor::pos());
  for (const auto& [a, item] : actions)
    if (a == chosen) return item;
  return std::nullopt;
}

}  // namespace vzr::gui
