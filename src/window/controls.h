#pragma once

#include <array>
#include <string>

#include "base/colour.h"
#include "state/program_state.h"

namespace vzr {

/// What the program says about one on-screen control. The Qt layer draws it
/// after every event; it never decides anything itself.
struct Control {
  std::string text;  ///< caption or text, UTF-8
  bool visible = true;
  bool enabled = true;
  Rgb background = colours::kSystemMenu;
  bool border = false;  ///< single-line border (row-number labels)
  std::string tooltip;
  friend bool operator==(const Control&, const Control&) = default;
};

/// The mouse button of a press on a control.
enum class MouseButton { Left, Right, Middle, Other };

/// The table columns the operator can type into (the thickness cells are
/// always disabled), by their control names.
enum class CellColumn { tabporthic, tabp, tabz, tabkgf };

/// A table cell by its column and its row 1..8.
struct CellPlace {
  CellColumn column = CellColumn::tabporthic;
  int row = 0;
  friend bool operator==(const CellPlace&, const CellPlace&) = default;
};

/// A vertical scroll bar paging the layer table.
struct ScrollBar {
  int min = 0;
  int max = 0;
  int value = 0;
  friend bool operator==(const ScrollBar&, const ScrollBar&) = default;
};

/// A menu item; the caption is fixed by the layout.
struct MenuItem {
  bool enabled = true;
  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

/// A control array of the layer table, indexed by row 1..8 (slot 0 unused).
using RowControls = std::array<Control, kRowsPerPage + 1>;

/// Every control of the main window whose state changes at run time.
/// Fixed captions and positions are in the layout table.
struct MainControls {
  std::string title;  ///< window title

  Control labfreq;     ///< crystal frequency
  Control labdeprate;  ///< deposition rate
  Control labtimego;   ///< elapsed run time
  Control Command1;    ///< run button
  Control gener;       ///< no-generation indicator
  Control Text10;      ///< calibration coefficient box
  Control Combo3;      ///< port selector
  Control Text14;      ///< threshold of the current layer
  Control Text16;      ///< live thickness
  Control Text17;      ///< threshold during a run
  Control Text18;      ///< material of the current layer, shown from the first selection
  Control Label18;     ///< rate scale
  Control Text13;      ///< time-axis width in minutes

  RowControls Labeln;      ///< row-number labels
  RowControls tabthick;    ///< thickness cells
  RowControls tabporthic;  ///< threshold cells
  RowControls tabp;        ///< density and material cells
  RowControls tabz;        ///< Z factor cells
  RowControls tabkgf;      ///< geometric factor cells
  ScrollBar VSK;           ///< table pages

  // Menu "Файл"
  MenuItem new_, Load, INPORT, Save, EXIT;
  // Menu "Слой"
  MenuItem inslayer, dellayer, em;
  // Menu "Измерение": unavailable for the life of the program.
  MenuItem mes1{false}, stop{false}, reset{false};
  friend bool operator==(const MainControls&, const MainControls&) = default;
};

/// The controls as the window is created, before start-up runs.
MainControls initialMainControls();

}  // namespace vzr
