/*
 * Checks that the "Text18" element lies wholly inside the main window's client area and shares no
 * area with another element of the main layout.
 */
#include "app/main_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace vzr {
namespace {

// Strict comparisons let edges touch: with a.left 10 and a.width 5, b.left 15 gives 15 < 15, no
// overlap.
bool overlap(const LayoutElement& a, const LayoutElement& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

TEST(MainLayout, TheMaterialBoxCoversNothing) {
  const LayoutElement* material = findElement("Text18");
  ASSERT_NE(material, nullptr);
  EXPECT_GE(material->left, 0);
  EXPECT_GE(material->top, 0);
  EXPECT_LE(material->left + material->width, kMainClientWidth);
  EXPECT_LE(material->top + material->height, kMainClientHeight);
  for (const LayoutElement& e : mainLayout()) {
    // Skipped by address, since the box would overlap itself; findElement must point into
    // mainLayout()'s own storage.
    if (&e == material) continue;
    SCOPED_TRACE(std::string(e.name.empty() ? e.caption : e.name) + " " + std::to_string(e.row));
    EXPECT_FALSE(overlap(*material, e));
  }
}

}  // namespace
}  // namespace vzr
