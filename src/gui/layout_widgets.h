#pragma once

#include <QWidget>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/layout_element.h"
#include "gui/widget_helpers.h"

class QAction;
class QMenu;
class QMenuBar;

namespace vzr::gui {

/// The widgets of one window, each made for an element of its layout table,
/// and its menu actions: found again by control name (and row), by the
/// control they show, or by widget.
class LayoutWidgets {
 public:
  struct Placed {
    const LayoutElement* element;
    QWidget* widget;
  };
  struct Entry {
    const MenuSpec* item;
    QAction* action;
  };

  explicit LayoutWidgets(double logicalDpi) : scale_(logicalDpi) {}
  const TwipScale& scale() const { return scale_; }

  /// Takes the widget made for `e` (which must outlive this): places it
  /// where the layout puts it, scaled to the screen, gives it the designed
  /// font and fixed background, and names it after its control ("Text16",
  /// "tabz_2"), so that a tool reading the window finds it.
  void add(const LayoutElement& e, QWidget* w);
  /// Adds `m` to `bar`: the menu, an action for each of its items and then
  /// its submenu, each named after its item.
  void addMenu(QMenuBar* bar, const MenuLayout& m);

  /// Null when there is none.
  QWidget* widget(std::string_view name, int row = 0) const;
  QWidget* widget(const ControlMember& member, int row = 0) const;
  const LayoutElement* element(const QObject* widget) const;
  QAction* action(std::string_view name) const;
  QAction* action(const MenuMember& member) const;

  /// Every element with its widget, in the order they were added.
  const std::vector<Placed>& placed() const { return placed_; }
  /// Every menu item with its action, in the order they were added.
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  void fill(QMenu* menu, const MenuLayout& m);

  TwipScale scale_;
  std::vector<Placed> placed_;
  std::vector<Entry> entries_;
  std::map<std::pair<std::string, int>, QWidget*> byName_;
  std::map<const QObject*, const LayoutElement*> byWidget_;
};

/// The widget of a caption, label, text box or button of the layout, in
/// `parent`, with the element's text, alignment and flags (wrapped text, a
/// display's read-only box that Tab passes by); nullptr for the other kinds,
/// which each window makes itself. Labels show their text as it stands,
/// never as markup.
QWidget* makeElementWidget(const LayoutElement& e, QWidget* parent);

}  // namespace vzr::gui
