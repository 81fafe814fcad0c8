// The layout tables say which control each element of a window draws and
// which menu item each entry shows; the views bind them by that alone.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/library_layout.h"
#include "app/main_layout.h"

namespace vzr {
namespace {

bool drawsAControl(ElementKind kind) {
  return kind == ElementKind::Label || kind == ElementKind::TextBox ||
         kind == ElementKind::ComboBox || kind == ElementKind::Button;
}

// Every label, text box, list and button draws a control of the window,
// each its own; captions, the scroll bar and pictures draw none.
template <class Controls>
void expectOneElementPerControl(const Controls& controls, std::span<const LayoutElement> layout) {
  std::set<const Control*> drawn;
  for (const LayoutElement& e : layout) {
    SCOPED_TRACE(std::string(e.name) + " " + std::to_string(e.row));
    const Control* c = boundControl(controls, e);
    EXPECT_EQ(c != nullptr, drawsAControl(e.kind));
    if (c != nullptr) {
      EXPECT_TRUE(drawn.insert(c).second) << "drawn twice";
    }
  }
}

TEST(LayoutBinding, EachControlOfAWindowIsDrawnByOneElement) {
  const MainControls main;
  {
    SCOPED_TRACE("main");
    expectOneElementPerControl(main, mainLayout());
  }
  const LibraryControls library;
  {
    SCOPED_TRACE("library");
    expectOneElementPerControl(library, libraryLayout());
  }
  const ConfirmationControls confirmation;
  {
    SCOPED_TRACE("confirmation");
    expectOneElementPerControl(confirmation, confirmationLayout());
  }
  // A control array's element draws the slot of its row.
  EXPECT_EQ(boundControl(main, *findElement("tabz", 3)), &main.tabz[3]);
  EXPECT_EQ(boundControl(main, *findElement("Labeln", 8)), &main.Labeln[8]);
  EXPECT_EQ(boundControl(library, *findIn(libraryLayout(), "LabP", 24)), &library.LabP[24]);
  // An element shows nothing of another window's controls.
  EXPECT_EQ(boundControl(library, *findElement("Text16")), nullptr);
}

TEST(LayoutBinding, EachMenuItemShowsItsOwnAvailability) {
  const MainControls main;
  std::set<const MenuItem*> shown;
  for (const MenuLayout& m : mainMenus()) {
    EXPECT_EQ(boundItem(main, m.menu), nullptr);
    for (const MenuSpec& item : m.items) {
      SCOPED_TRACE(std::string(item.name));
      const MenuItem* bound = boundItem(main, item);
      ASSERT_NE(bound, nullptr);
      EXPECT_TRUE(shown.insert(bound).second);
    }
  }
  // The measurement menu stays unavailable.
  const auto measure = mainMenus()[2].items;
  for (const MenuSpec& item : measure) EXPECT_FALSE(boundItem(main, item)->enabled);

  const LibraryControls library;
  std::set<const MenuItem*> libraryShown;
  for (const MenuLayout* m = &libraryMenu(); m != nullptr; m = m->submenu) {
    EXPECT_EQ(boundItem(library, m->menu), nullptr);
    for (const MenuSpec& item : m->items) {
      SCOPED_TRACE(std::string(item.name));
      const MenuItem* bound = boundItem(library, item);
      ASSERT_NE(bound, nullptr);
      EXPECT_TRUE(libraryShown.insert(bound).second);
    }
  }
}

}  // namespace
}  // namespace vzr
