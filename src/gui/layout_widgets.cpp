/*
 * Turns the rows of a window's layout table into Qt widgets and menu actions and finds them again.
 * makeElementWidget creates a widget; add then places it and records it by name and row, by widget
 * and in order of arrival, while fill records the menu actions. Lookups by name or widget use the
 * maps, those by control member walk the lists. Elements and menu items are kept by pointer, so
 * the tables must outlive this object.
 */
#include "gui/layout_widgets.h"

#include "gui/display_box.h"
#include "gui/live_box.h"
#include "gui/number_label.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace vzr::gui {

void LayoutWidgets::add(const LayoutElement& e, QWidget* w) {
  w->setGeometry(scale_.rect(e.left, e.top, e.width, e.height));
  QFont font = qfont(e.font);
  // The number displays are laid out anew at every frame; digits, point and
  // sign need no shaping (the same pixels, tested), which was the largest
  // part of drawing the frequency.
  if ((e.flags & kNumber) != 0) font.setStyleStrategy(QFont::PreferNoShaping);
  w->setFont(font);
  if (e.systemBackground) setBackground(w, colours::kSystemMenu);
  if (!e.name.empty()) {
    // A second element with the same name and row takes the first one's place here, while the list
    // of placed widgets keeps both.
    byName_[{std::string(e.name), e.row}] = w;
    w->setObjectName(e.row == 0 ? qs(e.name) : QString("%1_%2").arg(qs(e.name)).arg(e.row));
  }
  byWidget_[w] = &e;
  placed_.push_back({&e, w});
}

void LayoutWidgets::addMenu(QMenuBar* bar, const MenuLayout& m) {
  fill(bar->addMenu(qs(m.menu.caption)), m);
}

void LayoutWidgets::fill(QMenu* menu, const MenuLayout& m) {
  menu->setObjectName(qs(m.menu.name));
  for (const MenuSpec& item : m.items) {
    QAction* a = menu->addAction(qs(item.caption));
    a->setObjectName(qs(item.name));
    // The address of the table's own item is stored, not of a copy, which is why the loop takes it
    // by reference.
    entries_.push_back({&item, a});
  }
  // The submenu goes in after the items and may have one of its own; the recursion ends at a null
  // submenu.
  if (m.submenu != nullptr) fill(menu->addMenu(qs(m.submenu->menu.caption)), *m.submenu);
}

QWidget* LayoutWidgets::widget(std::string_view name, int row) const {
  const auto it = byName_.find({std::string(name), row});
  return it == byName_.end() ? nullptr : it->second;
}

QWidget* LayoutWidgets::widget(const ControlMember& member, int row) const {
  // The first match in order of adding wins.
  for (const Placed& p : placed_)
    if (p.element->member == member && p.element->row == row) return p.widget;
  return nullptr;
}

const LayoutElement* LayoutWidgets::element(const QObject* widget) const {
  const auto it = byWidget_.find(widget);
  return it == byWidget_.end() ? nullptr : it->second;
}

QAction* LayoutWidgets::action(std::string_view name) const {
  for (const Entry& e : entries_)
    if (e.item->name == name) return e.action;
  return nullptr;
}

QAction* LayoutWidgets::action(const MenuMember& member) const {
  for (const Entry& e : entries_)
    if (e.item->member == member) return e.action;
  return nullptr;
}

QWidget* makeElementWidget(const LayoutElement& e, QWidget* parent) {
  switch (e.kind) {
    case ElementKind::Caption:
    case ElementKind::Label: {
      QLabel* l = (e.flags & kNumber) != 0 ? new NumberLabel(qs(e.caption), parent)
                                           : new QLabel(qs(e.caption), parent);
      l->setTextFormat(Qt::PlainText);
      l->setAlignment(qalign(e.align));
      l->setWordWrap((e.flags & kWrap) != 0);
      // A QLabel leaves its background to its parent unless told to fill it.
      l->setAutoFillBackground(true);
      return l;
    }
    case ElementKind::TextBox: {
      // Tested before the display flag: an element with both becomes a LiveBox and gets none of
      // the frame, margin and read-only settings below.
      if ((e.flags & kLive) != 0) {
        auto* live = new LiveBox(qs(e.caption), parent);
        live->setAlignment(qalign(e.align));
        return live;
      }
      QLineEdit* t = (e.flags & kDisplay) != 0 ? new DisplayBox(qs(e.caption), parent)
                                               : new QLineEdit(qs(e.caption), parent);
      t->setAlignment(qalign(e.align));
      t->setFrame(true);
      t->setTextMargins(0, 0, 0, 0);
      if ((e.flags & kDisplay) != 0) {
        // Nothing reads what would be typed there, and Tab passes it by.
        t->setReadOnly(true);
        t->setFocusPolicy(Qt::NoFocus);
      }
      return t;
    }
    case ElementKind::Button:
      return new QPushButton(qs(e.caption), parent);
    case ElementKind::ComboBox:
    case ElementKind::ScrollBar:
    case ElementKind::Picture:
      // The caller must make these before add, which uses the widget at once.
      break;
  }
  return nullptr;
}

}  // namespace vzr::gui
