#include "app/library_layout.h"

#include <array>
#include <vector>

#include "window/library_controls.h"

namespace vzr {
namespace {

using K = ElementKind;
constexpr FontSpec kSans825{"MS Sans Serif", 8.25, false};

constexpr int kFirstRowTop = 765;
constexpr int kRowPitch = 315;
constexpr int kCellHeight = 330;

std::vector<LayoutElement> buildLibraryLayout() {
  std::vector<LayoutElement> all{
      {"Label1", 0, K::Caption, 120, 270, 840, 495, kSans825, Align::Left, "Материал слоя", true},
      {"Label2", 0, K::Caption, 960, 270, 840, 495, kSans825, Align::Left, "Плотность Г/см3", true},
      {"Label3", 0, K::Caption, 1800, 270, 840, 495, kSans825, Align::Left, "  Z   Фактор", true},
  };
  for (int i = 1; i <= kLibraryRows; ++i) {
    const int top = kFirstRowTop + kRowPitch * (i - 1);
    all.push_back(
        {"Labn", i, K::Label, 180, top, 780, kCellHeight, kSans825, Align::Left, "", false});
    all.push_back(
        {"LabP", i, K::Label, 990, top, 780, kCellHeight, kSans825, Align::Left, "", false});
    all.push_back(
        {"LabZ", i, K::Label, 1800, top, 780, kCellHeight, kSans825, Align::Left, "", false});
  }
  // Below the last row (which ends at 8340): higher up, the icon would cover
  // the names of rows 22 and 23.
  all.push_back({"Image1", 0, K::Picture, 270, 8490, 420, 420, kSans825, Align::Left, "", false});
  return all;
}

constexpr std::array<MenuSpec, 3> kMaterItems{{{"delmat", "Удалить материал"},
                                               {"insmat", "Вставить материал"},
                                               {"cormat", "Коррекция материала"}}};
constexpr std::array<MenuSpec, 2> kMoveItems{
    {{"moveup", "вверх на позицию"}, {"movedown", "вниз на позицию"}}};
const LibraryMenuLayout kMaterMenu{
    {"mater", "mater"}, kMaterItems, {"move", "переместить"}, kMoveItems};

constexpr std::array kConfirmation{
    LayoutElement{"Label1", 0, K::Label, 120, 120, 4560, 615, kSans825, Align::Left, "", false},
    LayoutElement{"nameCaption", 0, K::Label, 120, 885, 1440, 285, kSans825, Align::Left, "", true},
    LayoutElement{"nameBox", 0, K::TextBox, 1680, 855, 3000, 330, kSans825, Align::Left, "", false},
    LayoutElement{"densityCaption", 0, K::Label, 120, 1275, 1440, 285, kSans825, Align::Left, "",
                  true},
    LayoutElement{"densityBox", 0, K::TextBox, 1680, 1245, 1200, 330, kSans825, Align::Left, "",
                  false},
    LayoutElement{"zCaption", 0, K::Label, 120, 1665, 1440, 285, kSans825, Align::Left, "", true},
    LayoutElement{"zBox", 0, K::TextBox, 1680, 1635, 1200, 330, kSans825, Align::Left, "", false},
    LayoutElement{"yes", 0, K::Button, 1200, 2055, 1050, 375, kSans825, Align::Centre, "", false},
    LayoutElement{"no", 0, K::Button, 2550, 2055, 1050, 375, kSans825, Align::Centre, "", false},
};

}  // namespace

std::span<const LayoutElement> libraryLayout() {
  static const std::vector<LayoutElement> layout = buildLibraryLayout();
  return layout;
}

const LayoutElement* findLibraryElement(std::string_view name, int row) {
  for (const auto& e : libraryLayout()) {
    if (e.name == name && e.row == row) return &e;
  }
  return nullptr;
}

const LibraryMenuLayout& libraryMenu() {
  return kMaterMenu;
}

std::span<const LayoutElement> confirmationLayout() {
  return kConfirmation;
}

}  // namespace vzr
