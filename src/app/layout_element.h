#pragma once

#include <span>
#include <string_view>
#include <variant>

#include "window/controls.h"
#include "window/library_controls.h"

namespace vzr {

/// Lengths of the layout are in 1/1440 inch (15 units are one pixel at 96 dpi).
inline constexpr int kTwipsPerInch = 1440;

enum class ElementKind { Caption, Label, TextBox, ComboBox, Button, ScrollBar, Picture };
/// Left, Centre, Right: vertically centred. TopLeft: the text starts at the
/// top left corner (wrapped prompts and headings).
enum class Align { Left, Centre, Right, TopLeft };

struct FontSpec {
  std::string_view family;  ///< "MS Sans Serif" or "Arial" as designed
  double points = 8.25;
  bool bold = false;
};

/// What the view does with an element besides placing, lettering and drawing it.
enum ElementFlags : unsigned {
  kNoFlags = 0,
  kWrap = 1U << 0,       ///< the text wraps at blanks within the box
  kFitText = 1U << 1,    ///< a number display: the font shrinks until the whole text shows
  kDisplay = 1U << 2,    ///< a text box that only shows: read-only, and Tab passes it by
  kPressable = 1U << 3,  ///< a label or picture whose presses go to the program
  kNumber = 1U << 4,     ///< shows only numbers (digits, point, sign): laid out without shaping
  kLive = 1U << 5,       ///< a display rewritten with every frame of a run
};

/// The control an element draws: a member of its window's controls, or for
/// a control array the array (the element's row picks the slot). None for a
/// fixed caption, the scroll bar and the pictures.
using ControlMember =
    std::variant<std::monostate, Control MainControls::*, RowControls MainControls::*,
                 LibraryRowControls LibraryControls::*, Control ConfirmationControls::*>;

/// One element of a window's layout. Row arrays have one entry per row.
struct LayoutElement {
  std::string_view name;  ///< control name; empty for a fixed caption
  int row = 0;            ///< 1.. for the control arrays, else 0
  ElementKind kind = ElementKind::Caption;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  FontSpec font;
  Align align = Align::Left;
  std::string_view caption;       ///< fixed caption, or the initial text
  bool systemBackground = false;  ///< background is the system menu colour
  ControlMember member{};
  unsigned flags = kNoFlags;  ///< ElementFlags
};

/// The control `e` draws in that window's controls; nullptr when it draws
/// none of them.
const Control* boundControl(const MainControls& c, const LayoutElement& e);
const Control* boundControl(const LibraryControls& c, const LayoutElement& e);
const Control* boundControl(const ConfirmationControls& c, const LayoutElement& e);

/// The element of `layout` with that name and row, or nullptr.
const LayoutElement* findIn(std::span<const LayoutElement> layout, std::string_view name, int row);

/// The menu item whose availability a menu entry shows; none for a menu.
using MenuMember =
    std::variant<std::monostate, MenuItem MainControls::*, MenuItem LibraryControls::*>;

/// A menu or a menu item: its name, its fixed caption and, for an item, its
/// availability in the window's controls.
struct MenuSpec {
  std::string_view name;
  std::string_view caption;
  MenuMember member{};
};

/// A menu: its items in order, then its submenu if it has one.
struct MenuLayout {
  MenuSpec menu;
  std::span<const MenuSpec> items;
  const MenuLayout* submenu = nullptr;
};

/// The menu item that `item` shows in that window's controls; nullptr when
/// it shows none of them.
const MenuItem* boundItem(const MainControls& c, const MenuSpec& item);
const MenuItem* boundItem(const LibraryControls& c, const MenuSpec& item);

}  // namespace vzr
