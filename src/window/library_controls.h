#pragma once

#include <array>
#include <optional>
#include <string>

#include "window/controls.h"

namespace vzr {

/// Rows of the material library window: materials 1..kLibraryRows.
inline constexpr int kLibraryRows = 24;

/// A control array of the library table, indexed by row 1..24 (slot 0 unused).
using LibraryRowControls = std::array<Control, kLibraryRows + 1>;

/// A picture control: the GIF file it shows and its tooltip.
struct PictureControl {
  std::string picture;  ///< path of the picture file; empty: no picture
  std::string tooltip;
  friend bool operator==(const PictureControl&, const PictureControl&) = default;
};

/// Every control of the material library window whose state changes at run
/// time. Fixed captions and positions are in its layout table.
struct LibraryControls {
  std::string caption;   ///< window caption
  bool visible = false;  ///< the window is on screen
  /// Outer width in 1/1440 inch, set by the collapse/expand icon; empty
  /// while the window has the width it was designed with.
  std::optional<int> outerWidth;

  LibraryRowControls Labn;  ///< material names
  LibraryRowControls LabP;  ///< densities
  LibraryRowControls LabZ;  ///< Z factors
  PictureControl Image1;    ///< collapse/expand icon

  // Menu "mater" and its submenu "переместить".
  MenuItem delmat, insmat, cormat, moveup, movedown;
};

/// The library controls as the window is created: every cell hidden, the
/// editing commands unavailable until a material is selected.
LibraryControls initialLibraryControls();

/// The confirmation window of the library's editing commands: a prompt, the
/// boxes where the operator types a material's name, density and Z factor
/// (shown for an insert and a correction), and the two answers.
struct ConfirmationControls {
  std::string caption;
  bool visible = false;
  Control Label1;  ///< the prompt
  Control nameCaption, densityCaption, zCaption;
  Control nameBox, densityBox, zBox;
  Control yes;  ///< carries the command out
  Control no;   ///< drops it
};

/// The confirmation window as created: hidden, with its fixed captions.
ConfirmationControls initialConfirmationControls();

}  // namespace vzr
