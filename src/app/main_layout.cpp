/*
 * Describes the main window as data: where its elements stand, how they are lettered, which
 * control they draw and what its menu bar holds. The eight table rows are generated from a small
 * column table, and the elements outside the rows are written out one by one. Both are joined into
 * one list on the first request, and later requests and lookups by name read that same list. The
 * menus are constant tables handed out as views. Entries name their controls through pointers to
 * members, so nothing here needs a window to exist.
 */
#include "app/main_layout.h"

#include <array>
#include <vector>

namespace vzr {
namespace {

// The digits in these names are the point size without its decimal point: 825 is 8.25 and 1575 is
// 15.75, but 12 and 30 are whole points. At 96 dpi the sizes come to whole pixels, for example
// 8.25 * 96 / 72 = 11 and 9.75 * 96 / 72 = 13.
constexpr FontSpec kSans825{"MS Sans Serif", 8.25, false};
constexpr FontSpec kSans975{"MS Sans Serif", 9.75, false};
constexpr FontSpec kSans12{"MS Sans Serif", 12, false};
constexpr FontSpec kSans12Bold{"MS Sans Serif", 12, true};
constexpr FontSpec kArial825{"Arial", 8.25, false};
constexpr FontSpec kArial975{"Arial", 9.75, false};
constexpr FontSpec kArial12{"Arial", 12, false};
constexpr FontSpec kArial1575{"Arial", 15.75, false};
constexpr FontSpec kArial30{"Arial", 30, false};
// Used by boxes flagged kFitText, so this is the size the text starts from; a long number is shown
// smaller.
constexpr FontSpec kArial3225{"Arial", 32.25, false};

using K = ElementKind;

// Elements outside the table's row arrays.
constexpr std::array kFixed{
    // Table headings, system menu background, wrapped at blanks.
    LayoutElement{
        "", 0, K::Caption, 90, 45, 465, 405, kSans825, Align::Left, "Слой  №", true, {}, kWrap},
    LayoutElement{"",
                  0,
                  K::Caption,
                  600,
                  60,
                  735,
                  405,
                  kSans825,
                  Align::Left,
                  "Толщина     Анг",
                  true,
                  {},
                  kWrap},
    LayoutElement{"",
                  0,
                  K::Caption,
                  1380,
                  60,
                  885,
                  405,
                  kSans825,
                  Align::Left,
                  "    Порог. толщина  А",
                  true,
                  {},
                  kWrap},
    LayoutElement{"",
                  0,
                  K::Caption,
                  2340,
                  60,
                  1005,
                  405,
                  kSans825,
                  Align::Left,
                  "Плотность  гр/см3",
                  true,
                  {},
                  kWrap},
    LayoutElement{"",
                  0,
                  K::Caption,
                  3450,
                  60,
                  615,
                  405,
                  kSans825,
                  Align::Left,
                  "Z     фактор",
                  true,
                  {},
                  kWrap},
    LayoutElement{"",
                  0,
                  K::Caption,
                  4110,
                  60,
                  675,
                  405,
                  kSans825,
                  Align::Left,
                  " Геом.     фактор",
                  true,
                  {},
                  kWrap},
    LayoutElement{"VSK", 0, K::ScrollBar, 4770, 510, 165, 2235, kSans825, Align::Left, "", false},
    // Plots.
    LayoutElement{"pic1", 0, K::Picture, 0, 2790, 4800, 2370, kSans825, Align::Left, "", false},
    LayoutElement{"pic2", 0, K::Picture, 0, 5280, 4800, 2385, kSans825, Align::Left, "", false},
    // Right-hand side.
    LayoutElement{"", 0, K::Caption, 4980, 120, 315, 225, kSans975, Align::Left, "F =", true},
    LayoutElement{"labfreq", 0, K::Label, 5220, 30, 1725, 315, kArial1575, Align::Left, "", true,
                  &MainControls::labfreq, kFitText | kNumber},
    LayoutElement{"", 0, K::Caption, 6960, 90, 375, 225, kSans825, Align::Left, "MГц", true},
    LayoutElement{"", 0, K::Caption, 5010, 780, 645, 225, kSans975, Align::Left, "Rate =", true},
    LayoutElement{"labdeprate", 0, K::Label, 5640, 600, 1155, 585, kArial30, Align::Left, "", true,
                  &MainControls::labdeprate, kFitText | kNumber},
    LayoutElement{"", 0, K::Caption, 6840, 750, 465, 255, kArial825, Align::Left, "A/sec", true},
    LayoutElement{"", 0, K::Caption, 5010, 1410, 645, 255, kSans825, Align::Left, "Время=", true},
    LayoutElement{"labtimego", 0, K::Label, 5700, 1380, 735, 315, kSans12Bold, Align::Left, "00.00",
                  true, &MainControls::labtimego},
    LayoutElement{"", 0, K::Caption, 6510, 1470, 375, 195, kArial825, Align::Left, "sec", true},
    LayoutElement{"Command1", 0, K::Button, 5100, 1920, 825, 420, kSans825, Align::Centre,
                  "Поехали", false, &MainControls::Command1},
    LayoutElement{"gener", 0, K::Label, 6180, 1860, 885, 495, kSans825, Align::Right,
                  "       Нет генерации ", true, &MainControls::gener, kWrap},
    LayoutElement{"", 0, K::Caption, 5970, 2430, 315, 255, kArial975, Align::Left, "K=", true},
    LayoutElement{"Text10", 0, K::TextBox, 6390, 2400, 705, 330, kSans975, Align::Left, "", false,
                  &MainControls::Text10},
    LayoutElement{"", 0, K::Caption, 5760, 2880, 615, 255, kArial975, Align::Left, "ПОРТ =", true},
    LayoutElement{"Combo3", 0, K::ComboBox, 6390, 2790, 705, 420, kSans12, Align::Left, "", false,
                  &MainControls::Combo3},
    LayoutElement{"Text14", 0, K::TextBox, 4860, 3150, 615, 330, kArial12, Align::Centre, "", true,
                  &MainControls::Text14, kDisplay | kFitText | kNumber},
    LayoutElement{"", 0, K::Caption, 5430, 3240, 315, 255, kArial975, Align::Left, "А", true},
    // The material of the current layer: right of the threshold display, in
    // the free band between the port selector and the live thickness.
    LayoutElement{"Text18", 0, K::TextBox, 5820, 3285, 1485, 330, kSans975, Align::Centre, "", true,
                  &MainControls::Text18, kDisplay | kFitText},
    LayoutElement{"Text16", 0, K::TextBox, 4830, 3780, 1845, 855, kArial3225, Align::Right, "",
                  false, &MainControls::Text16, kDisplay | kFitText | kNumber | kLive},
    LayoutElement{"Text17", 0, K::TextBox, 4830, 4650, 1845, 810, kArial3225, Align::Right, "",
                  false, &MainControls::Text17, kDisplay | kFitText | kNumber},
    LayoutElement{"", 0, K::Caption, 4020, 4650, 855, 375, kSans12, Align::Left, "Режим", true},
    LayoutElement{"Label18", 0, K::Label, 4830, 6330, 375, 315, kArial12, Align::Right, "", true,
                  &MainControls::Label18, kPressable},
    LayoutElement{"", 0, K::Caption, 5250, 6360, 615, 255, kArial975, Align::Left, "A/SEC", true},
    LayoutElement{"Text13", 0, K::TextBox, 4590, 7680, 405, 270, kSans825, Align::Centre, "5",
                  false, &MainControls::Text13, kDisplay},
    LayoutElement{"", 0, K::Caption, 5100, 7710, 285, 255, kSans825, Align::Left, "MIN", true},
};

// One column of table cells: what its eight cells have in common. The row number adds the rest,
// the top edge and the slot in the control array.
struct Column {
  std::string_view name;
  // Names the whole array of the column, not one cell; the same pointer goes into all eight
  // elements and their row tells them apart.
  RowControls MainControls::*cells;
  int left;
  int width;
  unsigned flags;
};
// The thickness column only shows; the operator types into the others.
constexpr std::array kCellColumns{
    Column{"tabthick", &MainControls::tabthick, 630, 645, kDisplay | kNumber | kLive},
    Column{"tabporthic", &MainControls::tabporthic, 1440, 765, kNoFlags},
    Column{"tabp", &MainControls::tabp, 2370, 975, kNoFlags},
    Column{"tabz", &MainControls::tabz, 3480, 555, kNoFlags},
    Column{"tabkgf", &MainControls::tabkgf, 4140, 615, kNoFlags},
};

// The order of the pushes is the order Tab visits the elements in, so moving a block here changes
// how the keyboard walks through the window.
std::vector<LayoutElement> buildLayout() {
  std::vector<LayoutElement> all;
  // Rows count from 1, as LayoutElement::row does for control arrays, hence the r - 1 in the
  // positions: row 1 cells start at 540, row 8 cells at 540 + 270 * 7 = 2430 and end at 2715,
  // above pic1 at 2790.
  for (int r = 1; r <= 8; ++r) {
    all.push_back({"Labeln", r, K::Label, 60, 570 + 270 * (r - 1), 465, 195, kSans825,
                   Align::Centre, "", false, &MainControls::Labeln, kPressable});
    // The columns are the inner loop, so Tab goes along a row before it goes down to the next.
    for (const auto& c : kCellColumns) {
      // Cells are 285 high at a pitch of 270, so neighbours overlap by 15 units, one pixel at 96
      // dpi: row 1 ends at 825 and row 2 starts at 810. A change of the pitch has to be made for
      // the row labels above too.
      all.push_back({c.name, r, K::TextBox, c.left, 540 + 270 * (r - 1), c.width, 285, kSans825,
                     Align::Centre, "", false, c.cells, c.flags});
    }
  }
  all.insert(all.end(), kFixed.begin(), kFixed.end());
  return all;
}

using M = MainControls;
// The count is part of the type: an entry added without raising it does not compile, while a count
// too high leaves a blank entry at the end of the menu.
constexpr std::array<MenuSpec, 5> kFileItems{
    {{"new", "Новый проект", &M::new_},
     {"Load", "Загрузить", &M::Load},
     {"INPORT", "Импортировать из  LUMASTRAND", &M::INPORT},
     {"Save", "Сохранить ", &M::Save},
     {"EXIT", "Выйти", &M::EXIT}}};
constexpr std::array<MenuSpec, 3> kLayerItems{{{"inslayer", "Вставить", &M::inslayer},
                                               {"dellayer", "Убрать", &M::dellayer},
                                               {"em", "Пустой", &M::em}}};
constexpr std::array<MenuSpec, 3> kMeasureItems{{{"mes1", "Измерение с текущего слоя", &M::mes1},
                                                 {"stop", "Стоп", &M::stop},
                                                 {"reset", "Сброс", &M::reset}}};
// The menus themselves carry no member, as availability belongs to items, and none has a submenu.
// The items are views of the arrays above, which therefore have to stay at namespace scope and
// outlive this table.
const std::array<MenuLayout, 3> kMenus{{{{"FAIL", "Файл"}, kFileItems},
                                        {{"Analiz", "Слой"}, kLayerItems},
                                        {{"mes", "Измерение"}, kMeasureItems}}};

}  // namespace

std::span<const LayoutElement> mainLayout() {
  // Built on the first call, which the language makes safe against concurrent first calls. It is
  // const and never grows, so spans and element pointers taken from it stay valid until the
  // program's static objects are destroyed.
  static const std::vector<LayoutElement> layout = buildLayout();
  return layout;
}

const LayoutElement* findElement(std::string_view name, int row) {
  // Name and row both have to match: "tabp" with row 3 gives the cell at top 540 + 270 * 2 = 1080,
  // while "tabp" with the default row 0 gives nullptr. The pointer leads into the shared list and
  // is not the caller's to free.
  return findIn(mainLayout(), name, row);
}

std::span<const MenuLayout> mainMenus() {
  return kMenus;
}

}  // namespace vzr
