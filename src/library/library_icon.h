#pragma once

namespace vzr {

struct LibraryContext;

/// Outer widths of the library window set by the collapse/expand icon, in 1/1440 inch.
inline constexpr int kLibraryExpandedWidth = 9000;
inline constexpr int kLibraryCollapsedWidth = 1100;

/// A click on Image1. Expands when EXPANDED is false: outer width 9000,
/// tooltip "Свернуть таблицу", picture lower.gif of the data folder;
/// otherwise collapses: outer width 1100 (only the name column in view),
/// tooltip "Развернуть таблицу", picture wider.gif. EXPANDED follows. The
/// height and the position of the window stay as they are.
void Image1Click(LibraryContext& ctx);

}  // namespace vzr
