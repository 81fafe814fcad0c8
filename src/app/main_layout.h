#pragma once

#include <span>
#include <string_view>

#include "app/layout_element.h"

namespace vzr {

/// The main window's client area, below the menu bar.
inline constexpr int kMainClientWidth = 7380;
inline constexpr int kMainClientHeight = 7965;

/// Every element of the main window, in creation order (also the order Tab
/// visits them in): the table's row arrays (Labeln and the five cell
/// columns, row by row), then the rest, among them the plots pic1
/// (thickness) and pic2 (rate), in that order.
std::span<const LayoutElement> mainLayout();

/// The element with that name (and row 1..8 for the table's arrays), or nullptr.
const LayoutElement* findElement(std::string_view name, int row = 0);

/// The menu bar: menus in order, each with its items in order.
std::span<const MenuLayout> mainMenus();

}  // namespace vzr
