#pragma once

#include <span>
#include <string_view>

#include "app/layout_element.h"

namespace vzr {

/// The material library window's client area, below its menu bar (1/1440 inch).
inline constexpr int kLibraryClientWidth = 2745;
inline constexpr int kLibraryClientHeight = 9480;

/// Every element of the library window: the three headings, the 24 rows of
/// name, density and Z cells (Labn, LabP, LabZ; row i at top 765 + 315 (i - 1))
/// and the collapse/expand icon Image1, below the last row.
std::span<const LayoutElement> libraryLayout();

/// The menu "mater": its items in order, then the submenu "переместить" with its items.
const MenuLayout& libraryMenu();

/// The confirmation window's client area (1/1440 inch).
inline constexpr int kConfirmationClientWidth = 4800;
inline constexpr int kConfirmationClientHeight = 2520;

/// Every element of the confirmation window: the prompt Label1, the captions
/// and boxes of the name, density and Z factor, and the buttons yes and no.
/// Texts come from the controls.
std::span<const LayoutElement> confirmationLayout();

}  // namespace vzr
