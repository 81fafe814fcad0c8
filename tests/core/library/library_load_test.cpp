/*
 * Loads material libraries from text files into a window of rows and checks what is left in the
 * cells, in the value arrays of the program state and in the message boxes. A test writes the
 * library first and then calls show(), which reads the file on its first call; a later file is
 * brought in by calling Form_Load directly. The pump runs hooks between fields, so a test can act
 * while a load is still going on. Golden cases compare one text made from window, messages, count
 * and rows.
 */
#include "library/library_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "library/library_blocks.h"
#include "support/library_rig.h"

namespace vzr {
namespace {

namespace fs = std::filesystem;
using test::LibraryRig;

// What the operator sees after the first show, in the form of the golden
// files: the window, the message, the count and every row with a shown cell
// (a hidden cell as "-").
std::string outcome(const LibraryRig& r) {
  std::ostringstream o;
  o << "window: " << (r.c.visible ? "shown" : "hidden") << "\n";
  o << "message: ";
  if (r.p.dialogs.boxes.empty()) o << "none";
  for (const auto& box : r.p.dialogs.boxes)
    o << box.text << (box.title == "VZR40-2" ? "" : " (title?)");
  o << "\ncount: " << r.lib.library().LIB_COUNT << "\n";
  const auto cell = [](const Control& c) {
    return c.visible ? "\"" + c.text + "\"" : std::string("-");
  };
  for (std::size_t k = 1; k <= kLibraryRows; ++k) {
    // A row is left out when its three cells are hidden. One shown cell is enough to print it, so
    // b with density 3 and no Z factor reads 2: "b" "3" -.
    if (!r.c.Labn[k].visible && !r.c.LabP[k].visible && !r.c.LabZ[k].visible) continue;
    o << k << ": " << cell(r.c.Labn[k]) << " " << cell(r.c.LabP[k]) << " " << cell(r.c.LabZ[k])
      << "\n";
  }
  return o.str();
}

// Drops lines with '#' in the first column and keeps blank ones. Each kept line ends in a newline,
// even a last line that had none, which matches the way outcome() ends its text.
std::string withoutComments(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (line.empty() || line.front() != '#') out += line + "\n";
  return out;
}

TEST(LibraryLoadGolden, EveryFileOfTheFolderLoadsAsItsOutcomeSays) {
  const fs::path folder = fs::path(VZR_SOURCE_DIR) / "tests" / "data" / "library";
  std::vector<fs::path> cases;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".lmt") cases.push_back(entry.path());
  std::sort(cases.begin(), cases.end());
  // Without a lower bound an empty folder would pass, as the loop would check nothing.
  ASSERT_GE(cases.size(), 14U);
  for (const fs::path& lmt : cases) {
    SCOPED_TRACE(lmt.filename().string());
    fs::path expectedPath = lmt;
    expectedPath.replace_extension(".expect");
    const std::string expected = withoutComments(test::readFile(expectedPath.string()));
    ASSERT_FALSE(expected.empty()) << "no outcome beside the case";
    // Each case needs a fresh rig, because one that has loaded does not read its file again on
    // show().
    LibraryRig r;
    r.library(test::readFile(lmt.string()));
    r.lib.show();
    EXPECT_EQ(outcome(r), expected);
  }
}

TEST(LibraryLoad, AMissingFileIsReportedAndTheWindowStaysHidden) {
  LibraryRig r;
  // Events keep running while the message box is open; none starts a load.
  bool refused = false;
  // The hook runs while the box is up and the load is unfinished, so Form_Load has to return false
  // here.
  r.p.dialogs.onMessage = [&] { refused = !Form_Load(r.lib.context()); };
  r.lib.show();
  EXPECT_TRUE(refused);
  r.p.dialogs.onMessage = nullptr;
  ASSERT_EQ(r.p.dialogs.boxes.size(), 1U);
  EXPECT_EQ(r.p.dialogs.boxes[0].text, "FOLDER TRELWANIX NO FOUND LIB NO LOAD");
  EXPECT_EQ(r.p.dialogs.boxes[0].title, "VZR40-2");
  EXPECT_FALSE(r.c.visible);
  EXPECT_EQ(r.lib.library().LIB_COUNT, 0);
  // A later show presents the (empty) window and does not read again.
  r.library(test::blockLibrary(2));
  r.lib.show();
  EXPECT_TRUE(r.c.visible);
  EXPECT_EQ(r.p.dialogs.boxes.size(), 1U);
  EXPECT_FALSE(r.c.Labn[1].visible);
}

TEST(LibraryLoad, APartialListStaysForTheNextShowAndTheFileIsReadOnce) {
  LibraryRig r;
  // The load breaks off at the lone comma where b's Z factor would stand: a and b remain, b
  // without a Z cell, and c gets no row.
  r.library("_a\r\n1\r\n2\r\n_b\r\n3\r\n,\r\n_c\r\n4\r\n5\r\n");
  r.lib.show();
  EXPECT_FALSE(r.c.visible);
  EXPECT_EQ(r.lib.library().LIB_COUNT, 2);

  r.library(test::blockLibrary(5));
  r.lib.show();
  EXPECT_TRUE(r.c.visible);
  EXPECT_EQ(r.p.dialogs.boxes.size(), 1U);
  EXPECT_EQ(r.lib.library().LIB_COUNT, 2);
  EXPECT_EQ(r.c.Labn[2].text, "b");
  EXPECT_EQ(r.c.LabP[2].text, "3");
  EXPECT_FALSE(r.c.LabZ[2].visible);
  EXPECT_FALSE(r.c.Labn[3].visible);

  r.lib.closed();
  EXPECT_FALSE(r.c.visible);
  r.lib.show();
  EXPECT_TRUE(r.c.visible);
}

TEST(LibraryLoad, ValuesKeepTheirSlotsBetweenLoadsAndTheArraysAreShared) {
  LibraryRig r;
  r.library("_a\r\n1.5\r\n0.25\r\n_b\r\n2.5\r\n0.75\r\n");
  r.lib.show();
  EXPECT_EQ(r.p.state.LIB_DENSITY[2], 2.5F);
  EXPECT_EQ(r.p.state.LIB_ZFACTOR[2], 0.75F);

  // Row 2 now has a density only: its Z cell hides, its Z factor stays.
  r.library("_c\r\n3\r\n4\r\n_d\r\n8\r\n");
  EXPECT_TRUE(Form_Load(r.lib.context()));
  EXPECT_EQ(r.c.Labn[2].text, "d");
  EXPECT_EQ(r.c.LabP[2].text, "8");
  EXPECT_FALSE(r.c.LabZ[2].visible);
  // Neither the array nor the text of the hidden cell is cleared, so the 0.75 of b remains under
  // d. The cell's visibility tells whether the value belongs to the row.
  EXPECT_EQ(r.p.state.LIB_ZFACTOR[2], 0.75F);
  EXPECT_EQ(r.c.LabZ[2].text, "0.75");
}

TEST(LibraryLoad, NumbersShowAsSinglePrecisionTexts) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* field;
    const char* shown;
    float value;
  } cases[] = {
      {"2.2", "2.2", 2.2F},     {"19.30", "19.3", 19.3F},
      {"-1.5", "-1.5", -1.5F},  {"1234567.8", "1234568", 1234567.75F},
      {"1E-7", "1E-07", 1e-7F}, {"12345678", "1.234568E+07", 12345678.0F},
      {"+.5x", "0.5", 0.5F},    {"1e39", "INF", kInf},
  };
  // Texts carry seven significant digits: 1234567.8 is held as 1234567.75 and shows as 1234568,
  // while 12345678 has eight digits and turns to an exponent. Reading stops at the x of +.5x, and
  // 1e39 exceeds the largest float, about 3.4e38, so it becomes infinity.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    LibraryRig r;
    r.library(std::string("_x\r\n") + c.field + "\r\n");
    r.lib.show();
    EXPECT_EQ(r.c.LabP[1].text, c.shown);
    EXPECT_EQ(r.p.state.LIB_DENSITY[1], c.value);
  }
}

TEST(LibraryLoad, ValuesBeyondTheSingleRangeAreToldOnceTheFileIsRead) {
  LibraryRig r;
  // Only the last Z factor of a material counts: "b" ends with a usable one.
  r.library("_a\r\n1e39\r\n1\r\n_b\r\n2\r\n-1e40\r\n0.5\r\n_c\r\n3\r\n-4e38\r\n");
  r.lib.show();
  EXPECT_TRUE(r.c.visible);
  EXPECT_EQ(r.lib.library().LIB_COUNT, 3);
  ASSERT_EQ(r.p.dialogs.boxes.size(), 1U);
  EXPECT_EQ(r.p.dialogs.boxes[0].text, std::string(kLibraryValuesOutOfRange) + "«a», «c»");
  EXPECT_EQ(r.p.dialogs.boxes[0].title, "VZR40-2");
  // One infinite value is enough to bar a row: a has it in the density, c in the Z factor.
  EXPECT_FALSE(libraryValuesUsable(r.p.state, 1));
  EXPECT_TRUE(libraryValuesUsable(r.p.state, 2));
  EXPECT_FALSE(libraryValuesUsable(r.p.state, 3));
}

TEST(LibraryLoad, AFileBeyondTheReadLimitLoadsItsFirstFields) {
  LibraryRig r;
  {
    // The inner scope closes and flushes the stream before show() reads the file. Binary mode
    // keeps each newline a single byte, so 65 * 2^20 bytes follow the one material.
    std::ofstream out(r.libraryPath(), std::ios::binary);
    out << "_a\r\n1\r\n2\r\n";
    const std::string lines(1 << 20, '\n');
    for (int i = 0; i < 65; ++i) out << lines;
  }
  r.lib.show();
  EXPECT_TRUE(r.p.dialogs.boxes.empty());
  EXPECT_TRUE(r.c.visible);
  EXPECT_EQ(r.c.LabZ[1].text, "2");
}

TEST(LibraryLoad, EventsRunAfterEveryFieldAndCannotStartASecondLoad) {
  LibraryRig r;
  r.library(test::blockLibrary(3));
  int loadsRefused = 0;
  int countSeen = -1;
  // After field 36 (material 2's name and density have been read) the
  // operator's events arrive: another load and a show.
  r.pump.at[36] = [&] {
    countSeen = r.lib.library().LIB_COUNT;
    if (!Form_Load(r.lib.context())) ++loadsRefused;
    r.lib.show();
    EXPECT_TRUE(r.c.visible);
    EXPECT_TRUE(r.lib.library().busy);
  };
  const std::string before = r.libraryBytes();
  r.lib.show();
  // Each of the three blocks has 34 fields and each field runs the pump once, which gives 102
  // calls; a second load would have added to them. Field 36 is the second of block 2, since 36 -
  // 34 = 2.
  EXPECT_EQ(r.pump.calls, 3 * 34);
  EXPECT_EQ(countSeen, 2);
  EXPECT_EQ(loadsRefused, 1);
  EXPECT_EQ(r.libraryBytes(), before);
  EXPECT_EQ(r.lib.library().LIB_COUNT, 3);
  EXPECT_TRUE(r.c.visible);
  EXPECT_TRUE(r.p.dialogs.boxes.empty());
  EXPECT_FALSE(r.lib.library().busy);
}

TEST(LibraryLoad, TheDefaultLibraryIsTwentyFourMaterialsInBlocks) {
  const std::string bytes =
      test::readFile(std::string(VZR_SOURCE_DIR) + "/data/lib_material_vzr50.lmt");
  ASSERT_FALSE(bytes.empty());
  const auto fields = readFieldsAsText(bytes, {});
  ASSERT_TRUE(fields.ok());
  const auto blocks = splitIntoBlocks(*fields);
  ASSERT_TRUE(blocks.ok()) << blocks.failure().message;
  EXPECT_EQ(blocks->size(), 24U);

  LibraryRig r;
  r.library(bytes);
  r.lib.show();
  EXPECT_TRUE(r.p.dialogs.boxes.empty());
  EXPECT_EQ(r.lib.library().LIB_COUNT, 24);
  // A library with fewer materials than rows would fail here, as its last rows would have no name.
  for (std::size_t k = 1; k <= kLibraryRows; ++k) {
    SCOPED_TRACE(k);
    EXPECT_FALSE(r.c.Labn[k].text.empty());
    EXPECT_GT(r.p.state.LIB_DENSITY[k], 1.0F);
    EXPECT_LT(r.p.state.LIB_DENSITY[k], 25.0F);
    EXPECT_GT(r.p.state.LIB_ZFACTOR[k], 0.1F);
    EXPECT_LE(r.p.state.LIB_ZFACTOR[k], 1.1F);
  }
}

}  // namespace
}  // namespace vzr
