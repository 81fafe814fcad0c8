#include "library/library_icon.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/library_rig.h"

namespace vzr {
namespace {

TEST(LibraryIcon, EachClickTurnsTheWindowBetweenWideAndNarrow) {
  test::LibraryRig r;
  r.library(test::blockLibrary(2));
  r.lib.show();
  EXPECT_FALSE(r.c.outerWidth.has_value());
  EXPECT_EQ(r.c.Image1.tooltip, "показать всю таблицу");
  EXPECT_EQ(r.c.Image1.picture, "");

  const auto in = [&](const char* name) {
    return (std::filesystem::path(r.dir.path()) / name).string();
  };
  struct Step {
    int width;
    const char* tooltip;
    std::string picture;
    bool expanded;
  } steps[] = {
      {9000, "Свернуть таблицу", in("lower.gif"), true},
      {1100, "Развернуть таблицу", in("wider.gif"), false},
      {9000, "Свернуть таблицу", in("lower.gif"), true},
  };
  int click = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(++click);
    r.lib.iconClicked();
    EXPECT_EQ(r.c.outerWidth, s.width);
    EXPECT_EQ(r.c.Image1.tooltip, s.tooltip);
    EXPECT_EQ(r.c.Image1.picture, s.picture);
    EXPECT_EQ(r.lib.library().EXPANDED, s.expanded);
    EXPECT_TRUE(r.c.visible);
    EXPECT_EQ(r.c.Labn[2].text, "m2");
  }
  // The pictures are files of the data folder joined with the platform's
  // separator, never a name with a backslash in it (on Windows the
  // backslash is the separator).
#ifndef _WIN32
  EXPECT_EQ(r.c.Image1.picture.find('\\'), std::string::npos);
#endif
}

}  // namespace
}  // namespace vzr
