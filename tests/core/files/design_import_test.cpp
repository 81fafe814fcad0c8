/*
 * Checks the import of design files at three depths: the number and name helpers,
 * importDesignBytes on bytes in memory, and the menu action importDesign on a faked window. A
 * design is a header line and then one record per layer, the last layer first; a threshold is a
 * design value times a scale. DesignImportState keeps those values and the scale outside the
 * program, so they outlive one import and feed the next. Menu cases queue a dialog answer, run the
 * import, then inspect the table, title and message boxes.
 */
#include "files/design_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/rounding.h"
#include "editor/table_view.h"
#include "files/layer_program_file.h"
#include "support/fakes.h"
#include "support/golden_program.h"
#include "window/main_context.h"

namespace vzr {
namespace {

namespace fs = std::filesystem;

// Slot k starts at 10 * k, slot 0 included, and F at 77, so a value that an import writes by
// mistake or fails to keep shows up in a comparison.
DesignImportState knownImportState() {
  DesignImportState st;
  st.F = 77.0F;
  for (int k = 0; k <= kMaxLayers; ++k) st.V[static_cast<std::size_t>(k)] = 10 * k;
  return st;
}

TEST(DesignImport, GoldenFiles) {
  const auto cases = test::goldenCases("design_import", ".anl");
  EXPECT_GE(cases.size(), 9U);
  for (const fs::path& file : cases) {
    SCOPED_TRACE(file.filename().string());
    const auto e = test::parseExpectation(
        test::readFile(fs::path(file).replace_extension(".expect").string()));
    // importDesignBytes changes both objects in place, so they are built anew for each file;
    // otherwise one case's values would leak into the next.
    LayerProgram program = test::knownProgram();
    DesignImportState state = knownImportState();

    const DesignOutcome out = importDesignBytes(test::readFile(file.string()), program, state);

    EXPECT_EQ(out.status ? std::string("ok") : out.status.failure().message, e.values.at("status"));
    EXPECT_EQ(out.read ? "yes" : "no", e.values.at("records_read"));
    EXPECT_EQ(out.layersDone, std::stoi(e.values.at("layers_done")));
    EXPECT_EQ(program.NLAYER, std::stoi(e.values.at("nlayer")));
    EXPECT_EQ(state.F, std::strtof(e.values.at("F").c_str(), nullptr));
    // Importing bytes raises or lowers NLAYER only. LAYER_COUNT follows later, in the refresh that
    // the menu action runs.
    EXPECT_EQ(program.LAYER_COUNT, test::kKnownCount);
    for (int k = 0; k <= kMaxLayers; ++k) {
      const auto it = e.designValues.find(k);
      // A slot that the .expect file does not list must still hold its starting value, for example
      // 30 for layer 3.
      const int want = it == e.designValues.end() ? 10 * k : std::stoi(it->second);
      EXPECT_EQ(state.V[static_cast<std::size_t>(k)], want) << "V of layer " << k;
    }
    test::expectLayers(program, e);
  }
}

// 1235 * 50 / 100 is 617.5 and goes up to the even 618, while 1233 gives 616.5 and goes down to
// 616. The int16 range is tested after rounding: 65533 gives 32766.5 and so 32766, but 65535 gives
// 32767.5, which rounds to 32768 and yields no value. At the lower end -32768 still fits and
// -32769 does not.
TEST(DesignImport, ThresholdIsVTimesFOverAHundredHalvesToEven) {
  struct Case {
    std::int32_t v;
    float f;
    std::optional<std::int16_t> threshold;
  } cases[] = {
      {1235, 50.0F, 618},
      {1233, 50.0F, 616},
      {-1235, 50.0F, -618},
      {1000, 98.5F, 985},
      {1, 50.0F, 0},
      {3, 50.0F, 2},
      {65533, 50.0F, 32766},
      {65535, 50.0F, std::nullopt},
      {-65536, 50.0F, -32768},
      {-65538, 50.0F, std::nullopt},
      {40000, 100.0F, std::nullopt},
      {0, 1e30F, 0},
      {5, 0.0F, 0},
      {1000000, 0.1F, 1000},
      {2147483647, 1e-6F, 21},
      {1, 3.4e38F, std::nullopt},
      {7, 1e-45F, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.v) + " * " + std::to_string(c.f));
    EXPECT_EQ(roundHalfEvenPercentInt16(c.v, c.f), c.threshold);
  }
  // Exact halves.
  EXPECT_EQ(roundHalfEvenPercentInt16(25, 2.0F), 0);
  // 75 * 2 / 100 is 1.5 and rounds up to 2, where 0.5 above rounds down to 0; plain rounding up or
  // cutting off would fail one of the two.
  EXPECT_EQ(roundHalfEvenPercentInt16(75, 2.0F), 2);
}

// Only the last three bytes count, with ASCII case ignored. No dot is needed, so "xanl" and even
// "anl" pass, while a name of two bytes or a trailing space does not.
TEST(DesignImport, AnAnlEndingInAnyLetterCaseIsADesignFile) {
  struct Case {
    const char* name;
    bool design;
  } cases[] = {{"/d/x.anl", true},
               {"x.ANL", true},
               {"x.Anl", true},
               {"x.aNl", true},
               {"xanl", true},
               {"anl", true},
               {"nl", false},
               {"", false},
               {"x.anl ", false},
               {"x.an1", false},
               {"x.anl.vzr", false},
               // Cyrillic "а" (U+0430) in front of "nl": bytes D0 B0, no ASCII letter.
               {"x.\xD0\xB0nl", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isDesignFileName(c.name), c.design);
  }
}

class ImportMenu : public ::testing::Test {
 protected:
  // MEASHUREMENT starts as kTrue and the table is drawn once, so that the changes made by the
  // refresh can be told from the starting state.
  ImportMenu() {
    p.state.program = test::knownProgram();
    p.state.MEASHUREMENT = kTrue;
    p.controls.title = "VZR-50";
    SHOWTAB(ctx);
  }
  std::string write(const std::string& name, std::string_view bytes) {
    const auto path = dir.file(name);
    test::writeFile(path, bytes);
    return path;
  }
  // Answers are queued for the file dialog. An import run with no answer queued acts as a
  // cancelled dialog.
  void choose(std::optional<std::string> path) { p.fileDialogs.answers.push_back(std::move(path)); }
  // NLAYER is left to the separate checks; count is what the refresh must have put into
  // LAYER_COUNT.
  void expectRefreshed(int count) {
    EXPECT_EQ(p.state.MEASHUREMENT, kFalse);
    EXPECT_EQ(p.state.program.CUR_LAYER, 1);
    EXPECT_EQ(p.state.program.LAYER_COUNT, count);
  }

  test::TempDir dir;
  test::FakePlatform p;
  // ctx is built from p, and members are initialised in the order of declaration, so p has to
  // stand above it.
  MainContext ctx{p.state, p.controls, p.services(), {}};
  DesignImportState state;
};

TEST_F(ImportMenu, CancelOrANameNotEndingInAnlReadsNothingButRefreshes) {
  // The content is a valid design, so nothing but the .txt name can keep it from being read.
  const auto other = write("design.txt", "1,a,b,100,c,d,e\r\n500,\"sio2\",x,100\r\n");
  importDesign(ctx, state);  // cancelled
  choose(other);
  importDesign(ctx, state);
  ASSERT_EQ(p.fileDialogs.calls.size(), 2U);
  EXPECT_EQ(p.fileDialogs.calls[0].title, "Импортировать из  LUMASTRAND");
  EXPECT_EQ(p.fileDialogs.calls[0].filter, "(*.anl)|*.anl");
  expectRefreshed(test::kKnownCount);
  EXPECT_EQ(p.state.program.NLAYER, test::kKnownCount);
  EXPECT_EQ(p.state.program.layer(1).MATERIAL, "old 1");
  EXPECT_EQ(p.controls.title, "VZR-50");
  EXPECT_TRUE(p.dialogs.boxes.empty());
  EXPECT_EQ(p.controls.Labeln[1].text, "1");
}

TEST_F(ImportMenu, ANameEndingInCapitalsIsImported) {
  const auto path = write("DESIGN.ANL", "1,a,b,100,c,d,e\r\n500,\"sio2\",x,100\r\n");
  choose(path);
  importDesign(ctx, state);
  expectRefreshed(1);
  EXPECT_EQ(p.state.program.NLAYER, 1);
  EXPECT_EQ(p.state.program.layer(1).THRESHOLD, 500);
  EXPECT_EQ(p.state.program.layer(1).MATERIAL, "sio2");
  EXPECT_EQ(p.controls.title, "ВZR" + path);
  EXPECT_TRUE(p.dialogs.boxes.empty());
}

TEST_F(ImportMenu, TwelveLayersAreImportedWithTooltipsOnRowsOneToEight) {
  std::string bytes = "12,a,b,100,c,d,e\r\n";
  // Records run from layer 12 down to 1. The scale is 100, so each threshold equals its design
  // value: 100 * k for layer k.
  for (int k = 12; k >= 1; --k)
    bytes += std::to_string(100 * k) + ",\"m" + std::to_string(k) + "\",x,100\r\n";
  const auto path = write("twelve.anl", bytes);
  choose(path);

  importDesign(ctx, state);

  expectRefreshed(12);
  EXPECT_EQ(p.state.program.NLAYER, 12);
  EXPECT_EQ(p.controls.title, "ВZR" + path);
  for (int r = 1; r <= kRowsPerPage; ++r)
    EXPECT_EQ(p.controls.tabp[r].tooltip, "m" + std::to_string(r));
  for (int k = 1; k <= 12; ++k) {
    EXPECT_EQ(p.state.program.layer(k).THRESHOLD, 100 * k);
    EXPECT_EQ(p.state.program.layer(k).STARTED, kFalse);
    EXPECT_EQ(p.state.program.layer(k).THICK, 1000 + k);  // never touched
  }
  EXPECT_EQ(p.controls.tabporthic[8].text, "800");
  EXPECT_EQ(p.controls.tabthick[1].background, colours::kWhite);  // no longer started
  EXPECT_TRUE(p.dialogs.boxes.empty());
}

TEST_F(ImportMenu, DesignValuesAndScaleCarryOverToTheNextImport) {
  // The first record belongs to layer 2 and the second to layer 1, which leaves 300 and 100 as
  // their design values.
  choose(write("first.anl", "2,a,b,100,c,d,e\r\n300,\"sio2\",x,100\r\n100,\"ti02\",x,100\r\n"));
  importDesign(ctx, state);
  EXPECT_EQ(p.state.program.layer(1).THRESHOLD, 100);
  // The second design stops after layer 2's record: layer 1 is computed from
  // the design value the first import left, with the new scale.
  choose(write("second.anl", "2,a,b,50,c,d,e\r\n800,\"mgf2\",x,90\r\n"));
  importDesign(ctx, state);
  EXPECT_TRUE(p.dialogs.boxes.empty());
  // With the new scale of 50, layer 2 gives 800 * 50 / 100 = 400 and layer 1 gives the kept 100 *
  // 50 / 100 = 50. A file that ends early is no failure here.
  EXPECT_EQ(p.state.program.layer(2).THRESHOLD, 400);
  EXPECT_EQ(p.state.program.layer(1).THRESHOLD, 50);
  EXPECT_EQ(p.state.program.layer(1).MATERIAL, "ti02");
}

TEST_F(ImportMenu, AnOverflowIsToldAfterTheRefreshWithTheTitleAlreadyChanged) {
  const auto path =
      write("big.anl", "2,a,b,100,c,d,e\r\n40000,\"sio2\",x,100\r\n100,\"ti02\",x,100\r\n");
  choose(path);
  importDesign(ctx, state);
  expectRefreshed(2);
  ASSERT_EQ(p.dialogs.boxes.size(), 1U);
  EXPECT_EQ(p.dialogs.boxes[0].text, "Переполнение (слой 2: порог. толщина 40000)");
  EXPECT_EQ(p.dialogs.boxes[0].title, "VZR40-2");
  EXPECT_EQ(p.controls.title, "ВZR" + path);
  EXPECT_EQ(p.state.program.layer(1).THRESHOLD, 100);
  // 40000 does not fit an int16, so layer 2 keeps the threshold it had in the known program, while
  // layer 1 already has its new one.
  EXPECT_EQ(p.state.program.layer(2).THRESHOLD, 2002);
  EXPECT_EQ(p.controls.tabp[1].tooltip, "ti02");
  EXPECT_EQ(p.controls.tabp[2].tooltip, "");

  p.dialogs.boxes.clear();
  const auto missing = dir.file("missing.anl");
  choose(missing);
  importDesign(ctx, state);
  ASSERT_EQ(p.dialogs.boxes.size(), 1U);
  EXPECT_EQ(p.dialogs.boxes[0].text,
            "Не удается открыть файл: " + missing + ": нет такого файла или папки");
  // A file that cannot be opened leaves the title of the earlier import standing, yet the refresh
  // still runs.
  EXPECT_EQ(p.controls.title, "ВZR" + path);
  expectRefreshed(2);
}

}  // namespace
}  // namespace vzr
