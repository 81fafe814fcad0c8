#pragma once

#include <span>
#include <string_view>

namespace vzr {

/// Lengths of the layout are in 1/1440 inch (15 units are one pixel at 96 dpi).
inline constexpr int kTwipsPerInch = 1440;
/// The main window's client area, below the menu bar.
inline constexpr int kMainClientWidth = 7380;
inline constexpr int kMainClientHeight = 7965;

enum class ElementKind { Caption, Label, TextBox, ComboBox, Button, ScrollBar, Picture };
enum class Align { Left, Centre, Right };

struct FontSpec {
  std::string_view family;  ///< "MS Sans Serif" or "Arial" as designed
  double points = 8.25;
  bool bold = false;
};

/// One element of the main window. Row arrays have one entry per row 1..8.
struct LayoutElement {
  std::string_view name;  ///< control name; empty for a fixed caption
  int row = 0;            ///< 1..8 for the table's control arrays, else 0
  ElementKind kind = ElementKind::Caption;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  FontSpec font;
  Align align = Align::Left;
  std::string_view caption;       ///< fixed caption, or the initial text
  bool systemBackground = false;  ///< background is the system menu colour
};

/// Every element of the main window, in creation order.
std::span<const LayoutElement> mainLayout();

/// The element with that name (and row), or nullptr.
const LayoutElement* findElement(std::string_view name, int row = 0);

/// The menu bar: menus in order, each with its items in order.
struct MenuSpec {
  std::string_view name;
  std::string_view caption;
};
struct MenuLayout {
  MenuSpec menu;
  std::span<const MenuSpec> items;
};
std::span<const MenuLayout> mainMenus();

}  // namespace vzr
