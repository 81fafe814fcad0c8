/*
 * Holds the geometry, texts and control bindings of the material library window, its menu and its
 * confirmation window. The library's rows are computed from a top, a pitch and three columns and
 * joined with the headings and the icon in a vector built once; the confirmation window and the
 * menus are plain tables. Callers get spans and references into this static data, and the controls
 * are reached through the pointers to members that the entries carry.
 */
#include "app/library_layout.h"

#include <array>
#include <vector>

#include "window/library_controls.h"

namespace vzr {
namespace {

using K = ElementKind;
constexpr FontSpec kSans825{"MS Sans Serif", 8.25, false};

// The headings start at 270 and are 495 high, so they end at 765, just where the first row begins.
constexpr int kFirstRowTop = 765;
constexpr int kRowPitch = 315;
// 15 units more than the pitch, so neighbouring rows overlap by one pixel at 96 dpi.
constexpr int kCellHeight = 330;

// The name, density and Z factor of each row; a press on any of them picks.
struct Column {
  std::string_view name;
  // Names the whole array of cells; the row stored in each element picks the slot.
  LibraryRowControls LibraryControls::*cells;
  int left;
};
// The columns stand 810 apart and a cell is 780 wide, which leaves a gap of 30 units. The headings
// use the same width, set 60, 30 and 0 units left of their cells.
constexpr std::array kColumns{
    Column{"Labn", &LibraryControls::Labn, 180},
    Column{"LabP", &LibraryControls::LabP, 990},
    Column{"LabZ", &LibraryControls::LabZ, 1800},
};

std::vector<LayoutElement> buildLibraryLayout() {
  std::vector<LayoutElement> all{
      {"Label1",
       0,
       K::Caption,
       120,
       270,
       840,
       495,
       kSans825,
       Align::TopLeft,
       "Материал слоя",
       true,
       {},
       kWrap},
      {"Label2",
       0,
       K::Caption,
       960,
       270,
       840,
       495,
       kSans825,
       Align::TopLeft,
       "Плотность Г/см3",
       true,
       {},
       kWrap},
      {"Label3",
       0,
       K::Caption,
       1800,
       270,
       840,
       495,
       kSans825,
       Align::TopLeft,
       "  Z   Фактор",
       true,
       {},
       kWrap},
  };
  // Rows count from 1, as the element's row does; 0 is kept for elements outside the arrays.
  for (int i = 1; i <= kLibraryRows; ++i) {
    // Row 1 lies at 765, row 2 at 1080 and row 24 at 765 + 315 * 23 = 8010, ending at 8340. A
    // change of pitch or row count must also move the icon below.
    const int top = kFirstRowTop + kRowPitch * (i - 1);
    for (const Column& c : kColumns) {
      all.push_back({c.name, i, K::Label, c.left, top, 780, kCellHeight, kSans825, Align::Left, "",
                     false, c.cells, kPressable});
    }
  }
  // Below the last row (which ends at 8340): higher up, the icon would cover
  // the names of rows 22 and 23.
  all.push_back({"Image1",
                 0,
                 K::Picture,
                 270,
                 8490,
                 420,
                 420,
                 kSans825,
                 Align::Left,
                 "",
                 false,
                 {},
                 kPressable});
  return all;
}

using L = LibraryControls;
constexpr std::array<MenuSpec, 3> kMaterItems{{{"delmat", "Удалить материал", &L::delmat},
                                               {"insmat", "Вставить материал", &L::insmat},
                                               {"cormat", "Коррекция материала", &L::cormat}}};
constexpr std::array<MenuSpec, 2> kMoveItems{
    {{"moveup", "вверх на позицию", &L::moveup}, {"movedown", "вниз на позицию", &L::movedown}}};
// Defined ahead of kMaterMenu, which keeps its address. Both refer to the item arrays without
// copying them, so all of these need static lifetime.
const MenuLayout kMoveMenu{{"move", "переместить"}, kMoveItems};
const MenuLayout kMaterMenu{{"mater", "mater"}, kMaterItems, &kMoveMenu};

using C = ConfirmationControls;
// The lines of captions and boxes follow each other at 390 units. The buttons span 1200 to 3600,
// which leaves 1200 free on either side of the 4800 wide client area.
constexpr std::array kConfirmation{
    LayoutElement{"Label1", 0, K::Label, 120, 120, 4560, 615, kSans825, Align::TopLeft, "", false,
                  &C::Label1, kWrap},
    LayoutElement{"nameCaption", 0, K::Label, 120, 885, 1440, 285, kSans825, Align::Left, "", true,
                  &C::nameCaption},
    LayoutElement{"nameBox", 0, K::TextBox, 1680, 855, 3000, 330, kSans825, Align::Left, "", false,
                  &C::nameBox},
    LayoutElement{"densityCaption", 0, K::Label, 120, 1275, 1440, 285, kSans825, Align::Left, "",
                  true, &C::densityCaption},
    LayoutElement{"densityBox", 0, K::TextBox, 1680, 1245, 1200, 330, kSans825, Align::Left, "",
                  false, &C::densityBox},
    LayoutElement{"zCaption", 0, K::Label, 120, 1665, 1440, 285, kSans825, Align::Left, "", true,
                  &C::zCaption},
    LayoutElement{"zBox", 0, K::TextBox, 1680, 1635, 1200, 330, kSans825, Align::Left, "", false,
                  &C::zBox},
    LayoutElement{"yes", 0, K::Button, 1200, 2055, 1050, 375, kSans825, Align::Centre, "", false,
                  &C::yes},
    LayoutElement{"no", 0, K::Button, 2550, 2055, 1050, 375, kSans825, Align::Centre, "", false,
                  &C::no},
};

}  // namespace

std::span<const LayoutElement> libraryLayout() {
  // Built at the first call and not changed afterwards, so the returned span stays valid; a later
  // insertion could move the elements and break it.
  static const std::vector<LayoutElement> layout = buildLibraryLayout();
  return layout;
}

const MenuLayout& libraryMenu() {
  return kMaterMenu;
}

std::span<const LayoutElement> confirmationLayout() {
  return kConfirmation;
}

}  // namespace vzr
