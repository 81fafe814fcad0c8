/*
 * Tests the import of .anl design files from the inside out: the reader on raw bytes, the rounding
 * that gives the thresholds, the name check, and at last the menu command on a fake platform. The
 * menu tests queue an answer for the file dialog, call importDesign and then look at the program,
 * the controls, the plots and the boxes. Design values and the scale live in a DesignImportState
 * that outlasts one import, so a file that ends early is completed from what an earlier import
 * left there. Records run from the last layer down to layer 1.
 */
#include "files/design_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "base/rounding.h"
#include "editor/layer_selection.h"
#include "editor/table_view.h"
#include "files/layer_program_file.h"
#include "support/fakes.h"
#include "support/golden_program.h"
#include "window/main_context.h"

namespace vzr {
namespace {

namespace fs = std::filesystem;

// Gives the import state values that can be recognised afterwards: a slot the reader leaves alone
// still holds ten times its index, so slot 7 holds 70. The loop takes in both slot 0 and slot
// kMaxLayers.
DesignImportState knownImportState() {
  DesignImportState st;
  st.F = 77.0F;
  for (int k = 0; k <= kMaxLayers; ++k) st.V[static_cast<std::size_t>(k)] = 10 * k;
  return st;
}

TEST(DesignImport, GoldenFiles) {
  const auto cases = test::goldenCases("design_import", ".anl");
  // Guards against an empty case folder, with which the loop below would pass without checking a
  // thing.
  EXPECT_GE(cases.size(), 9U);
  for (const fs::path& file : cases) {
    SCOPED_TRACE(file.filename().string());
    // The expectation lies beside the .anl file under the same base name. Below, at() throws on a
    // missing key, so an incomplete expectation fails the test.
    const auto e = test::parseExpectation(
        test::readFile(fs::path(file).replace_extension(".expect").string()));
    LayerProgram program = test::knownProgram();
    DesignImportState state = knownImportState();

    const DesignOutcome out = importDesignBytes(test::readFile(file.string()), program, state);

    EXPECT_EQ(out.status ? std::string("ok") : out.status.failure().message, e.values.at("status"));
    EXPECT_EQ(out.read ? "yes" : "no", e.values.at("records_read"));
    EXPECT_EQ(out.recordsRead, std::stoi(e.values.at("records")));
    EXPECT_EQ(out.layersDone, std::stoi(e.values.at("layers_done")));
    EXPECT_EQ(program.NLAYER, std::stoi(e.values.at("nlayer")));
    EXPECT_EQ(state.F, std::strtof(e.values.at("F").c_str(), nullptr));
    // The reader sets NLAYER but leaves LAYER_COUNT alone; the menu command's refresh changes that
    // one.
    EXPECT_EQ(program.LAYER_COUNT, test::kKnownCount);
    for (int k = 0; k <= kMaxLayers; ++k) {
      // A layer the expectation does not list must still hold its value from knownImportState, so
      // a write to a wrong slot is noticed too.
      const auto it = e.designValues.find(k);
      const int want = it == e.designValues.end() ? 10 * k : std::stoi(it->second);
      EXPECT_EQ(state.V[static_cast<std::size_t>(k)], want) << "V of layer " << k;
    }
    test::expectLayers(program, e);
  }
}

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
  // 1.5 goes up to 2, where the 0.5 above went down to 0.
  EXPECT_EQ(roundHalfEvenPercentInt16(75, 2.0F), 2);
}

// The last three characters decide and no dot is needed, so "xanl" and plain "anl" pass while "nl"
// is too short. Nothing is trimmed: a trailing space spoils the ending.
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
  ImportMenu() {
    p.state.program = test::knownProgram();
    // Starts at kTrue to make a refresh visible, since a refresh turns it to kFalse.
    p.state.MEASHUREMENT = kTrue;
    p.controls.title = "VZR-50";
    SHOWTAB(ctx);
  }
  std::string write(const std::string& name, std::string_view bytes) {
    const auto path = dir.file(name);
    test::writeFile(path, bytes);
    return path;
  }
  // Queues the answer for the next file dialog; nullopt is a cancel.
  void choose(std::optional<std::string> path) { p.fileDialogs.answers.push_back(std::move(path)); }
  // What an import leaves behind once it has read a file. NLAYER is not looked at here.
  void expectRefreshed(int count) {
    EXPECT_EQ(p.state.MEASHUREMENT, kFalse);
    EXPECT_EQ(p.state.program.CUR_LAYER, 1);
    EXPECT_EQ(p.state.program.LAYER_COUNT, count);
  }

  test::TempDir dir;
  test::FakePlatform p;
  MainContext ctx{p.state, p.controls, p.services(), {}};
  DesignImportState state;
};

TEST_F(ImportMenu, ACancelANameOfAnotherEndingOrAFileNotReadChangesNothing) {
  // The content is a valid design, so reading it in spite of its name would change layer 1's
  // material, which is checked below.
  const auto other = write("design.txt", "1,a,b,100,c,d,e\r\n500,\"sio2\",x,100\r\n");
  const std::string notAnl =
      "Импортируются только файлы проекта LUMASTRAND с расширением .anl. Файл не прочитан: ";
  p.state.MEASHUREMENT = kFalse;  // a selection is ignored while it is set
  // Makes layer 4 current. A refresh would go back to layer 1, so a 4 afterwards shows that none
  // took place.
  rowLabelPressed(ctx, 4, MouseButton::Left);
  p.state.MEASHUREMENT = kTrue;  // a refresh would clear it
  p.state.program.layer(4).reachedA = 33.0;
  struct Case {
    std::optional<std::string> answer;
    std::string box;  // empty for none
  } cases[] = {
      {std::nullopt, ""},
      {"", ""},
      {other, notAnl + other},
      {dir.file("design.anl.txt"), notAnl + dir.file("design.anl.txt")},
      {dir.file("missing.anl"),
       "Не удается открыть файл: " + dir.file("missing.anl") + ": нет такого файла или папки"},
  };
  const MainControls before = p.controls;
  const std::size_t drawn = p.pic1.calls.size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.value_or("(cancelled)"));
    p.dialogs.boxes.clear();
    choose(c.answer);
    // design.anl.txt was never created, yet its box speaks of the ending: the name is judged
    // before the file is opened. missing.anl passes that check and fails at the opening.
    importDesign(ctx, state);
    if (c.box.empty()) {
      EXPECT_TRUE(p.dialogs.boxes.empty());
    } else {
      ASSERT_EQ(p.dialogs.boxes.size(), 1U);
      EXPECT_EQ(p.dialogs.boxes[0].text, c.box);
      EXPECT_EQ(p.dialogs.boxes[0].title, "VZR40-2");
    }
    EXPECT_TRUE(p.controls == before);
    EXPECT_EQ(p.pic1.calls.size(), drawn);
    EXPECT_EQ(p.state.MEASHUREMENT, kTrue);
    EXPECT_EQ(p.state.program.CUR_LAYER, 4);
    EXPECT_EQ(p.state.program.NLAYER, test::kKnownCount);
    EXPECT_EQ(p.state.program.layer(1).MATERIAL, "old 1");
    EXPECT_EQ(p.state.program.layer(4).STARTED, kTrue);
    EXPECT_EQ(p.state.program.layer(4).reachedA, 33.0);
  }
  ASSERT_EQ(p.fileDialogs.calls.size(), std::size(cases));
  EXPECT_EQ(p.fileDialogs.calls[0].title, "Импортировать из  LUMASTRAND");
  EXPECT_EQ(p.fileDialogs.calls[0].filter, "(*.anl)|*.anl");
}

TEST_F(ImportMenu, ANameEndingInCapitalsIsImported) {
  const auto path = write("DESIGN.ANL", "1,a,b,100,c,d,e\r\n500,\"sio2\",x,100\r\n");
  choose(path);
  importDesign(ctx, state);
  expectRefreshed(1);
  EXPECT_EQ(p.state.program.NLAYER, 1);
  // The header's fourth field is the scale in percent and a record begins with the design
  // thickness: 500 * 100 / 100 = 500.
  EXPECT_EQ(p.state.program.layer(1).THRESHOLD, 500);
  EXPECT_EQ(p.state.program.layer(1).MATERIAL, "sio2");
  EXPECT_EQ(p.controls.title, "ВZR" + path);
  EXPECT_TRUE(p.dialogs.boxes.empty());
}

TEST_F(ImportMenu, TwelveLayersAreImportedWithTooltipsOnRowsOneToEight) {
  std::string bytes = "12,a,b,100,c,d,e\r\n";
  // Counts down because the first record belongs to the last layer; counting up would give layer 1
  // the values meant for layer 12.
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
  // The first record, 300, is layer 2's and the second, 100, is layer 1's. That 100 stays in the
  // state for the next import.
  choose(write("first.anl", "2,a,b,100,c,d,e\r\n300,\"sio2\",x,100\r\n100,\"ti02\",x,100\r\n"));
  importDesign(ctx, state);
  EXPECT_EQ(p.state.program.layer(1).THRESHOLD, 100);
  // The second design stops after layer 2's record: layer 1 is computed from
  // the design value the first import left, with the new scale.
  choose(write("second.anl", "2,a,b,50,c,d,e\r\n800,\"mgf2\",x,90\r\n"));
  importDesign(ctx, state);
  ASSERT_EQ(p.dialogs.boxes.size(), 1U);  // see AFileThatEndsBeforeItsLayersIsToldWhatItHolds
  // Layer 2 has its new record, 800 * 50 / 100 = 400. Layer 1 combines the kept 100 with the new
  // scale, 100 * 50 / 100 = 50, and keeps its name.
  EXPECT_EQ(p.state.program.layer(2).THRESHOLD, 400);
  EXPECT_EQ(p.state.program.layer(1).THRESHOLD, 50);
  EXPECT_EQ(p.state.program.layer(1).MATERIAL, "ti02");
}

TEST_F(ImportMenu, AnOverflowIsToldAfterTheRefreshWithTheTitleAlreadyChanged) {
  const auto path =
      write("big.anl", "2,a,b,100,c,d,e\r\n40000,\"sio2\",x,100\r\n100,\"ti02\",x,100\r\n");
  choose(path);
  importDesign(ctx, state);
  // The overflow does not undo the import: the table is refreshed and the title names the file all
  // the same.
  expectRefreshed(2);
  ASSERT_EQ(p.dialogs.boxes.size(), 1U);
  EXPECT_EQ(p.dialogs.boxes[0].text, "Переполнение (слой 2: порог. толщина 40000)");
  EXPECT_EQ(p.dialogs.boxes[0].title, "VZR40-2");
  EXPECT_EQ(p.controls.title, "ВZR" + path);
  EXPECT_EQ(p.state.program.layer(1).THRESHOLD, 100);
  // 40000 * 100 / 100 exceeds 32767, the largest signed 16-bit value, so layer 2 keeps the
  // threshold it had before.
  EXPECT_EQ(p.state.program.layer(2).THRESHOLD, 2002);
  EXPECT_EQ(p.controls.tabp[1].tooltip, "ti02");
  EXPECT_EQ(p.controls.tabp[2].tooltip, "");

  p.dialogs.boxes.clear();
  const auto missing = dir.file("missing.anl");
  choose(missing);
  // A file that cannot be opened leaves the earlier import as it stands, so the title and the
  // refreshed values below are still those of big.anl.
  importDesign(ctx, state);
  ASSERT_EQ(p.dialogs.boxes.size(), 1U);
  EXPECT_EQ(p.dialogs.boxes[0].text,
            "Не удается открыть файл: " + missing + ": нет такого файла или папки");
  EXPECT_EQ(p.controls.title, "ВZR" + path);
  expectRefreshed(2);
}

TEST_F(ImportMenu, AFileThatEndsBeforeItsLayersIsToldWhatItHolds) {
  const std::string early = "Файл кончился раньше, чем указано в нём: ";
  // Records run from the last layer to the first; "r<k>" is layer k's record.
  const auto record = [](int k) {
    return std::to_string(100 * k) + ",\"r" + std::to_string(k) + "\",x,100\r\n";
  };
  // The cases cover singular and plural on both sides. With 5 stated and 3 the lowest read, layers
  // 3–5 come from the file and 1–2 are kept; with 2 and 2 there is one layer on either side.
  struct Case {
    int stated;
    int lowestRead;  // the records of layers stated..lowestRead are in the file
    std::string told;
  } cases[] = {
      {5, 3,
       "записи слоёв идут от последнего к первому, последней прочитана запись слоя 3 из 5. "
       "Слои 3–5 взяты из файла. Слои 1–2 остались прежними, но их пороговая толщина "
       "рассчитана из проектной толщины прошлого импорта — проверьте её."},
      {2, 2,
       "записи слоёв идут от последнего к первому, последней прочитана запись слоя 2 из 2. "
       "Слой 2 взят из файла. Слой 1 остался прежним, но его пороговая толщина "
       "рассчитана из проектной толщины прошлого импорта — проверьте её."},
      {3, 2,
       "записи слоёв идут от последнего к первому, последней прочитана запись слоя 2 из 3. "
       "Слои 2–3 взяты из файла. Слой 1 остался прежним, но его пороговая толщина "
       "рассчитана из проектной толщины прошлого импорта — проверьте её."},
  };
  int countWhenShown = -1;
  // Notes the table's count at the moment the box appears. It is reset to -1 for each case, so a
  // match afterwards proves that the refresh came before the box.
  p.dialogs.onMessage = [&] { countWhenShown = p.state.program.LAYER_COUNT; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.told);
    p.state.program = test::knownProgram();
    p.dialogs.boxes.clear();
    // A new state for each case, since an import stores its design values in the state it is
    // given.
    DesignImportState earlier;
    earlier.V[1] = 40;  // the design value the previous import left for layer 1
    std::string bytes = std::to_string(c.stated) + ",a,b,50,c,d,e\r\n";
    for (int k = c.stated; k >= c.lowestRead; --k) bytes += record(k);
    const auto path = write("short.anl", bytes);
    countWhenShown = -1;
    choose(path);

    importDesign(ctx, earlier);

    ASSERT_EQ(p.dialogs.boxes.size(), 1U);
    EXPECT_EQ(p.dialogs.boxes[0].text, early + c.told);
    EXPECT_EQ(p.dialogs.boxes[0].title, "VZR40-2");
    expectRefreshed(c.stated);
    EXPECT_EQ(countWhenShown, c.stated);
    EXPECT_EQ(p.controls.title, "ВZR" + path);
    EXPECT_EQ(p.state.program.layer(c.lowestRead).MATERIAL, "r" + std::to_string(c.lowestRead));
    EXPECT_EQ(p.state.program.layer(1).MATERIAL, "old 1");
    EXPECT_EQ(p.state.program.layer(1).THRESHOLD, 20);  // 40 * 50 / 100
  }

  // With an overflow in a layer the file did not give, the box says both.
  p.dialogs.boxes.clear();
  DesignImportState earlier;
  // At a scale of 100 this stays 40000 and overflows, this time from a kept design value instead
  // of one in the file.
  earlier.V[1] = 40000;
  choose(write("short.anl", "2,a,b,100,c,d,e\r\n" + record(2)));
  importDesign(ctx, earlier);
  // Both messages share one box, the early end first and the overflow on the next line.
  ASSERT_EQ(p.dialogs.boxes.size(), 1U);
  EXPECT_EQ(p.dialogs.boxes[0].text,
            early +
                "записи слоёв идут от последнего к первому, последней прочитана запись слоя 2 из "
                "2. Слой 2 взят из файла. Слой 1 остался прежним, но его пороговая толщина "
                "рассчитана из проектной толщины прошлого импорта — проверьте её.\n"
                "Переполнение (слой 1: порог. толщина 40000)");
}

TEST_F(ImportMenu, TheImportedLayersStartFromZeroAndLayerOneIsShown) {
  p.state.MEASHUREMENT = kFalse;  // a selection is ignored while it is set
  rowLabelPressed(ctx, 3, MouseButton::Left);
  // The known program gives layer 3 the threshold 2003. Seeing it here confirms that layer 3 was
  // on display before the import.
  ASSERT_EQ(p.controls.Text14.text, "2003");
  for (int k = 1; k <= 3; ++k) p.state.program.layer(k).reachedA = 10.0 * k;
  choose(write("two.anl", "2,a,b,100,c,d,e\r\n300,\"sio2\",x,100\r\n0,\"mgf2\",x,100\r\n"));
  // Drops the drawings made during the setup, so the calls examined below come from the import.
  p.pic1.calls.clear();
  importDesign(ctx, state);
  ASSERT_TRUE(p.dialogs.boxes.empty());
  for (int k = 1; k <= 2; ++k) {
    EXPECT_EQ(p.state.program.layer(k).STARTED, kFalse);
    EXPECT_EQ(p.state.program.layer(k).reachedA, 0.0);
  }
  // Layer 3 is beyond the design: it keeps what it had.
  EXPECT_EQ(p.state.program.layer(3).STARTED, kTrue);
  EXPECT_EQ(p.state.program.layer(3).reachedA, 30.0);
  EXPECT_EQ(p.controls.Text14.text, "0");
  EXPECT_EQ(p.controls.Text18.text, "mgf2");
  // Layer 1 has no threshold: the redrawn plots have no red line.
  ASSERT_FALSE(p.pic1.calls.empty());
  EXPECT_EQ(p.pic1.calls.front(), "clear");
  // none_of also holds for an empty list, so the check above that something was drawn is needed
  // for this one to mean anything.
  EXPECT_TRUE(std::none_of(p.pic1.calls.begin(), p.pic1.calls.end(),
                           [](const std::string& c) { return c.find("#ff0000") != c.npos; }));
}

}  // namespace
}  // namespace vzr
