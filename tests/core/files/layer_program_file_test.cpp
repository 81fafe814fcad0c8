/*
 * Tests the text format of layer programs and the menu commands that load and save them. The first
 * tests work on bytes and names; the ProgramFileMenu tests queue a dialog answer, call loadProgram
 * or saveProgram and inspect the program, the controls, the plots and the boxes. Several of them
 * turn on the program's source, noted at a load or a save: loading the same bytes again lets
 * started layers go on, while another file clears their marks. One test drives a whole window to
 * show what this means for a run.
 */
#include "files/layer_program_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "base/number_text.h"
#include "base/sha256.h"
#include "editor/layer_selection.h"
#include "editor/table_view.h"
#include "io/field_error.h"
#include "support/fakes.h"
#include "support/frames.h"
#include "support/golden_program.h"
#include "support/run_window.h"
#include "window/main_context.h"

namespace vzr {
namespace {

namespace fs = std::filesystem;

TEST(LayerProgramFile, GoldenFiles) {
  const auto cases = test::goldenCases("layer_program", ".vzr");
  // Without a minimum, an empty case folder would let the loop pass unchecked.
  EXPECT_GE(cases.size(), 13U);
  for (const fs::path& file : cases) {
    SCOPED_TRACE(file.filename().string());
    const std::string bytes = test::readFile(file.string());
    const auto e = test::parseExpectation(
        test::readFile(fs::path(file).replace_extension(".expect").string()));
    LayerProgram program = test::knownProgram();

    const ProgramReadOutcome out = readLayerProgram(bytes, program);

    const std::string& status = e.values.at("status");
    EXPECT_EQ(out.status ? std::string("ok") : out.status.failure().message, status);
    EXPECT_EQ(program.NLAYER, std::stoi(e.values.at("nlayer")));
    EXPECT_EQ(out.statedCount, std::stoi(e.values.at("stated")));
    EXPECT_EQ(out.layersRead, std::stoi(e.values.at("layers_read")));
    // The reader leaves the table's count and the current layer to the refresh.
    EXPECT_EQ(program.LAYER_COUNT, test::kKnownCount);
    EXPECT_EQ(program.CUR_LAYER, 5);
    test::expectLayers(program, e, out.layersRead);
    // Only cases marked for it are written back and compared. A file in another layout, with
    // commas for instance, can be read but would not come out byte for byte.
    if (e.roundtrip) {
      EXPECT_EQ(layerProgramBytes(program), bytes);
    }
  }
}

TEST(LayerProgramFile, WritesOneFieldALineInFileOrder) {
  LayerProgram p;
  p.NLAYER = 2;
  // The record's order is not the file's: here the name comes first, while the file has thickness,
  // threshold, density, name, Z factor and KGF. STARTED has no line in the file.
  p.layer(1) = {"sio2", 1200, -5, 2.2F, 1.0F, 100.0F, kTrue};
  p.layer(2) = {"Оксид, №2", 0, 32767, 0.1F, 1e-7F, 98.5F, kFalse};
  p.layer(3).MATERIAL = "not written";
  // Text is written in Windows-1251, one byte for a Cyrillic letter: CE is О and B9 is №. The
  // digit 2 appears as \x32 because a plain 2 after \xB9 would be read as part of the hex escape.
  // Numbers have no trailing zeros, so 1.0F becomes 1.
  EXPECT_EQ(layerProgramBytes(p),
            "2\r\n1200\r\n-5\r\n2.2\r\n\"sio2\"\r\n1\r\n100\r\n"
            "0\r\n32767\r\n0.1\r\n\"\xCE\xEA\xF1\xE8\xE4, \xB9\x32\"\r\n1E-07\r\n98.5\r\n");
}

// The count is brought into 0..200 before writing, so the first line agrees with the records that
// follow. A layer takes six lines: 200 layers give 1 + 6 * 200 = 1201 lines, and a count of 0 or
// -5 leaves the count's line alone.
TEST(LayerProgramFile, CountsOutsideTheSlotsAreWrittenWithinThem) {
  struct Case {
    std::int16_t nlayer;
    std::size_t lines;
    const char* first;
  } cases[] = {{0, 1, "0\r\n"}, {-5, 1, "0\r\n"}, {200, 1201, "200\r\n"}, {250, 1201, "200\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nlayer);
    LayerProgram p;
    p.NLAYER = c.nlayer;
    const std::string bytes = layerProgramBytes(p);
    EXPECT_EQ(bytes.substr(0, bytes.find('\n') + 1), c.first);
    EXPECT_EQ(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')), c.lines);
  }
}

// The name stands between quotes in the file, so a quote inside it would end the field early and
// shift the values after it. The writer puts apostrophes in its place; the comma can stay, being
// inside the quotes. Layer 2 is compared as well, since a shift in layer 1 would carry over into
// it.
TEST(LayerProgramFile, ANameWithAQuoteReadsBackAlignedWithApostrophes) {
  LayerProgram p;
  p.NLAYER = 2;
  p.layer(1) = {"ZnS \"Merck\", 5", 10, 20, 4.1F, 1.0F, 100.0F, kFalse};
  p.layer(2) = {"sio2", 30, 40, 2.2F, 1.5F, 99.0F, kFalse};
  LayerProgram back;
  const auto out = readLayerProgram(layerProgramBytes(p), back);
  ASSERT_TRUE(out.status.ok()) << out.status.failure().message;
  EXPECT_EQ(out.layersRead, 2);
  EXPECT_EQ(back.layer(1).MATERIAL, "ZnS 'Merck', 5");
  EXPECT_EQ(back.layer(1).ZFACTOR, 1.0F);
  EXPECT_EQ(back.layer(2).MATERIAL, "sio2");
  EXPECT_EQ(back.layer(2).THICK, 30);
  EXPECT_EQ(back.layer(2).KGF, 99.0F);
}

// The last path component decides, with both kinds of slash as separators: the dot in /d.x/prog
// belongs to the folder, so prog has no extension. Such names are accepted since a save adds no
// extension and the file has to load again. An empty component or a bare dot at the end is
// refused.
TEST(LayerProgramFile, LoadReadsNamesEndingInVzrInAnyLetterCase) {
  struct Case {
    const char* name;
    bool program;
  } cases[] = {{"/d/x.vzr", true},
               {"x.VZR", true},
               {"x.vZr", true},
               {".vzr", true},
               {"xvzr", true},  // no extension: saved under a bare name
               {"/d.x/prog", true},
               {"C:\\d.x\\prog", true},
               {"/d/prog.", false},
               {"/d/", false},
               {"", false},
               {"x.vzr ", false},
               {"x.vzr.bak", false},
               {"x.vz", false},
               {"x.anl", false},
               // Cyrillic "г" (U+0433) for the last letter: bytes D0 B3, no ASCII letter.
               {"x.vz\xD0\xB3", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isProgramFileName(c.name), c.program);
  }
}

// The menu items on a main window's model, with files in a temporary folder.
class ProgramFileMenu : public ::testing::Test {
 protected:
  ProgramFileMenu() {
    p.state.program = test::knownProgram();
    // A refresh turns this to kFalse, so starting at kTrue shows whether one took place.
    p.state.MEASHUREMENT = kTrue;
    p.controls.title = "VZR-50";
    SHOWTAB(ctx);
  }
  // Queues one dialog answer, used by loads and saves alike.
  void choose(std::optional<std::string> path) { p.fileDialogs.answers.push_back(std::move(path)); }
  // Joins the labels of the visible rows, a space after each. Hidden rows drop out, so the text
  // shows which layers the page holds.
  std::string labels() const {
    std::string s;
    for (int r = 1; r <= kRowsPerPage; ++r)
      if (p.controls.Labeln[r].visible) s += p.controls.Labeln[r].text + " ";
    return s;
  }
  // Puts a semicolon after each row's tooltip, empty or not, so the position in the text tells the
  // row.
  std::string tooltips() const {
    std::string s;
    for (int r = 1; r <= kRowsPerPage; ++r) s += p.controls.tabp[r].tooltip + ";";
    return s;
  }
  // Every load ends with the same refresh, whatever happened before it.
  void expectRefreshed(int count) {
    // A load that fails while reading gets here too; the count it had stored by then is the one to
    // expect.
    EXPECT_EQ(p.state.MEASHUREMENT, kFalse);
    EXPECT_EQ(p.state.program.CUR_LAYER, 1);
    EXPECT_EQ(p.state.program.LAYER_COUNT, count);
    EXPECT_EQ(p.state.program.NLAYER, count);
  }

  test::TempDir dir;
  test::FakePlatform p;
  MainContext ctx{p.state, p.controls, p.services(), {}};
};

TEST_F(ProgramFileMenu, ACancelANameOfAnotherEndingOrAFileNotReadChangesNothing) {
  // Layer 2 chosen by the operator; a file with another ending holds a whole
  // program, which a read would have taken.
  p.state.program.layer(1).THRESHOLD = 300;
  p.state.program.layer(2).THRESHOLD = 500;
  p.state.program.layer(2).MATERIAL = "TiO2";
  p.state.program.layer(2).reachedA = 120.5;
  // A source set by hand, so that a load noting a file of its own would be seen.
  p.state.programSource = {"/data/old.vzr", "f1", "p1"};
  p.state.MEASHUREMENT = kFalse;  // a selection is ignored while it is set
  rowLabelPressed(ctx, 2, MouseButton::Left);
  p.state.MEASHUREMENT = kTrue;  // a refresh would clear it
  ASSERT_EQ(p.controls.Text14.text, "500");
  ASSERT_EQ(p.controls.Text18.text, "TiO2");
  LayerProgram whole;
  whole.NLAYER = 1;
  whole.layer(1) = {"sio2", 0, 900, 2.2F, 1.0F, 100.0F, kFalse};
  const std::string text = dir.file("program.txt");
  test::writeFile(text, layerProgramBytes(whole));
  const std::string notVzr =
      "Загружаются только файлы программы слоёв: с расширением .vzr или без расширения. Файл "
      "не загружен: ";
  struct Case {
    std::optional<std::string> answer;
    std::string box;  // empty for none
  } cases[] = {
      {std::nullopt, ""},
      {"", ""},
      {text, notVzr + text},
      {dir.file("program.vzr.bak"), notVzr + dir.file("program.vzr.bak")},
      {dir.file("programvzr"),
       "Не удается открыть файл: " + dir.file("programvzr") + ": нет такого файла или папки"},
      {dir.file("missing.vzr"),
       "Не удается открыть файл: " + dir.file("missing.vzr") + ": нет такого файла или папки"},
      {dir.file("folder.vzr"),
       "Не удается открыть файл: " + dir.file("folder.vzr") + ": это папка"},
  };
  // A folder whose name ends in .vzr passes the name check and fails at the opening, with a reason
  // of its own in the box.
  fs::create_directory(dir.file("folder.vzr"));
  const MainControls before = p.controls;
  const std::size_t drawn = p.pic1.calls.size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.value_or("(cancelled)"));
    p.dialogs.boxes.clear();
    choose(c.answer);
    // programvzr has no dot and so no extension: it passes the name check and fails as a missing
    // file. program.vzr.bak does not exist either, but is refused by its ending first.
    loadProgram(ctx);

    if (c.box.empty()) {
      EXPECT_TRUE(p.dialogs.boxes.empty());
    } else {
      ASSERT_EQ(p.dialogs.boxes.size(), 1U);
      EXPECT_EQ(p.dialogs.boxes[0].text, c.box);
      EXPECT_EQ(p.dialogs.boxes[0].title, "VZR40-2");
    }
    EXPECT_TRUE(p.controls == before);
    EXPECT_EQ(p.pic1.calls.size(), drawn);  // the plots are not redrawn either
    EXPECT_EQ(p.state.MEASHUREMENT, kTrue);
    EXPECT_EQ(p.state.program.CUR_LAYER, 2);
    EXPECT_EQ(p.state.program.NLAYER, test::kKnownCount);
    EXPECT_EQ(p.state.program.LAYER_COUNT, test::kKnownCount);
    EXPECT_EQ(p.state.program.layer(1).THRESHOLD, 300);
    EXPECT_EQ(p.state.program.layer(2).STARTED, kTrue);
    EXPECT_EQ(p.state.program.layer(2).reachedA, 120.5);
    EXPECT_EQ(p.state.programSource.path, "/data/old.vzr");
    EXPECT_EQ(p.state.programSource.fileSha256, "f1");
  }
  EXPECT_EQ(p.fileDialogs.calls.size(), std::size(cases));
  EXPECT_FALSE(p.fileDialogs.calls[0].save);
  EXPECT_EQ(p.fileDialogs.calls[0].title, "Загрузить");
  EXPECT_EQ(p.fileDialogs.calls[0].filter, "(*.VZR)|*.VZR");
}

TEST_F(ProgramFileMenu, LoadShowsLayerOneUnderThePortSelectorAndOnThePlots) {
  // A threshold unlike the two that layer 1 gets below, so Text14 tells whether layer 1 has
  // replaced layer 3 on display.
  p.state.program.layer(3).THRESHOLD = 777;
  p.state.MEASHUREMENT = kFalse;  // a selection is ignored while it is set
  rowLabelPressed(ctx, 3, MouseButton::Left);
  ASSERT_EQ(p.controls.Text14.text, "777");
  // Layer 1 of the file has no threshold: the plots lose their red lines.
  for (const std::int16_t threshold : {1000, 0}) {
    SCOPED_TRACE(threshold);
    LayerProgram file;
    file.NLAYER = 2;
    file.layer(1) = {"mgf2", 0, threshold, 3.6F, 1.0F, 100.0F, kFalse};
    file.layer(2) = {"sio2", 0, 777, 2.2F, 1.0F, 100.0F, kFalse};
    const auto path = dir.file("two.vzr");
    test::writeFile(path, layerProgramBytes(file));
    // Emptied before each load, or the red line of the first pass would still be found in the
    // second.
    p.pic1.calls.clear();
    choose(path);
    loadProgram(ctx);
    EXPECT_EQ(p.state.program.CUR_LAYER, 1);
    EXPECT_EQ(p.controls.Text14.text, integerText(threshold));
    EXPECT_EQ(p.controls.Text18.text, "mgf2");
    ASSERT_FALSE(p.pic1.calls.empty());
    EXPECT_EQ(p.pic1.calls.front(), "clear");
    const bool red = std::any_of(p.pic1.calls.begin(), p.pic1.calls.end(),
                                 [](const std::string& c) { return c.find("#ff0000") != c.npos; });
    // The plots have something in #ff0000 when the threshold is 1000 and nothing in that colour
    // when it is 0.
    EXPECT_EQ(red, threshold != 0);
  }
}

TEST_F(ProgramFileMenu, LoadOfTwelveLayersShowsThemWithTooltipsOnRowsOneToEight) {
  LayerProgram twelve;
  twelve.NLAYER = 12;
  for (int k = 1; k <= 12; ++k)
    twelve.layer(k) = {
        "m" + std::to_string(k), static_cast<std::int16_t>(k), 100, 1.0F, 1.0F, 100.0F, kFalse};
  const auto path = dir.file("twelve.VzR");
  test::writeFile(path, layerProgramBytes(twelve));
  // Value 1 is the second page, where rows 1 to 4 hold layers 9 to 12.
  p.controls.VSK.value = 1;  // the page on display stays
  choose(path);

  loadProgram(ctx);

  expectRefreshed(12);
  EXPECT_EQ(p.controls.title, "ВZR" + path);
  // Tooltips go by row number and not by the layer shown in the row: they name layers 1 to 8
  // although the second page is on display.
  EXPECT_EQ(tooltips(), "m1;m2;m3;m4;m5;m6;m7;m8;");
  EXPECT_EQ(p.controls.VSK.value, 1);
  EXPECT_EQ(labels(), "9 10 11 12 ");
  // Row 4 of the second page is layer 8 + 4 = 12.
  EXPECT_EQ(p.controls.tabp[4].text, "1 (m12)");
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(p.state.program.layer(k).THICK, k);
  // The layers above the program stay; the marks went with the program
  // that had them (see AnotherProgramStartsFromZeroAndTheSameFileGoesOn).
  EXPECT_EQ(p.state.program.layer(13).MATERIAL, "old 13");
  EXPECT_TRUE(p.dialogs.boxes.empty());
}

TEST_F(ProgramFileMenu, FailedLoadRefreshesKeepsTheTitleAndThenTellsWhy) {
  const auto broken = dir.file("broken.vzr");
  test::writeFile(broken, "3\r\n100\r\n1200\r\n2.2\r\n\"sio2\"\r\n1\r\n100\r\n200\r\n");
  // Leaves old tooltips on rows 1 to 7 and none on row 8, to show which rows a failed load
  // rewrites.
  for (int r = 1; r <= kRowsPerPage; ++r)
    p.controls.tabp[r].tooltip = r <= 7 ? "old " + std::to_string(r) : "";
  choose(broken);
  int countWhenShown = -1;
  p.dialogs.onMessage = [&] { countWhenShown = p.state.program.LAYER_COUNT; };

  loadProgram(ctx);

  // The count of 3 was stored before the failure, so the refreshed table has three layers.
  expectRefreshed(3);
  ASSERT_EQ(p.dialogs.boxes.size(), 1U);
  EXPECT_EQ(p.dialogs.boxes[0].text,
            "Ошибка чтения: неожиданный конец файла (строка 9, слой 2: порог. толщина)");
  EXPECT_EQ(p.dialogs.boxes[0].title, "VZR40-2");
  EXPECT_EQ(countWhenShown, 3);  // the box stands over the refreshed table
  EXPECT_EQ(p.controls.title, "VZR-50");
  // Layer 1 was read to its end and gets its tooltip. Layer 2 was not, so its row and those after
  // it keep what they had.
  EXPECT_EQ(tooltips(), "sio2;old 2;old 3;old 4;old 5;old 6;old 7;;");

  // Nothing is left open: the same file loads at once when it is whole.
  test::writeFile(broken, "1\r\n7\r\n8\r\n1\r\n\"x\"\r\n1\r\n100\r\n");
  p.dialogs.boxes.clear();
  choose(broken);
  loadProgram(ctx);
  EXPECT_TRUE(p.dialogs.boxes.empty());
  expectRefreshed(1);
  EXPECT_EQ(p.controls.title, "ВZR" + broken);
}

// Runs on layers 1 and 3 and on a slot beyond the program, as the run button leaves them.
struct Mark {
  int layer;
  double reachedA;
};
// Layer 2 is left unmarked between two marked ones, and slot 150 lies past the programs loaded
// below, so a clearing that stopped at the program's count would be noticed.
constexpr Mark kMarks[] = {{1, 250.5}, {3, 40.0}, {150, 7.0}};

void markStarted(LayerProgram& program) {
  for (const Mark& m : kMarks) {
    program.layer(m.layer).STARTED = kTrue;
    program.layer(m.layer).reachedA = m.reachedA;
  }
}

// Every slot 0..200: the marks of markStarted when kept, none at all otherwise.
void expectMarks(const LayerProgram& program, bool kept) {
  for (int k = 0; k <= kMaxLayers; ++k) {
    SCOPED_TRACE("layer " + std::to_string(k));
    const Mark* m = std::find_if(std::begin(kMarks), std::end(kMarks),
                                 [&](const Mark& x) { return x.layer == k; });
    // A slot that is not in kMarks gives the end pointer, so m may be dereferenced only where
    // marked is true, as in the last line of the loop.
    const bool marked = kept && m != std::end(kMarks);
    EXPECT_EQ(program.layer(k).STARTED, toFlag(marked));
    EXPECT_EQ(program.layer(k).reachedA, marked ? m->reachedA : 0.0);
  }
}

// Whether a load goes on depends on the file's bytes compared with those of the last load or save.
// Values typed into the program in between do not matter.
TEST_F(ProgramFileMenu, AnotherProgramStartsFromZeroAndTheSameFileGoesOn) {
  LayerProgram a;
  a.NLAYER = 3;
  for (int k = 1; k <= 3; ++k) a.layer(k) = {"a", 0, 500, 2.2F, 1.0F, 100.0F, kFalse};
  const auto pathA = dir.file("a.vzr");
  test::writeFile(pathA, layerProgramBytes(a));
  LayerProgram b = a;
  b.layer(2).THRESHOLD = 600;
  const auto pathB = dir.file("b.vzr");
  test::writeFile(pathB, layerProgramBytes(b));
  // The assertion returns from this lambda alone, so the test itself goes on after a failed load.
  const auto load = [&](const std::string& path) {
    choose(path);
    loadProgram(ctx);
    ASSERT_TRUE(p.dialogs.boxes.empty()) << p.dialogs.boxes[0].text;
  };
  // The known program comes with started layers. They are cleared so that the marks seen later are
  // those set by markStarted.
  for (LayerRecord& l : p.state.program.layers) l.STARTED = kFalse;

  load(pathA);
  markStarted(p.state.program);
  p.state.program.layer(2).THRESHOLD = 550;  // typed after the load: the file is the same
  load(pathA);
  expectMarks(p.state.program, true);
  EXPECT_EQ(p.controls.tabthick[1].background, colours::kStartedCell);

  // A file with other bytes is another program, even a copy of A laid out otherwise.
  load(pathB);
  expectMarks(p.state.program, false);
  EXPECT_EQ(p.controls.tabthick[1].background, colours::kWhite);
  markStarted(p.state.program);
  const auto commas = dir.file("a_commas.vzr");
  // The same values as in a.vzr, with commas for line ends and no quotes around the names. The
  // program read is equal, but the bytes are not, so the marks go.
  test::writeFile(commas, "3,0,500,2.2,a,1,100,0,500,2.2,a,1,100,0,500,2.2,a,1,100");
  load(commas);
  expectMarks(p.state.program, false);

  // What was saved last is the program as it stands: loading it goes on.
  markStarted(p.state.program);
  // Changed before the save, so the bytes saved differ from those of a.vzr. The save then makes
  // saved.vzr the source in place of the comma file.
  p.state.program.layer(2).THRESHOLD = 550;
  const auto saved = dir.file("saved.vzr");
  choose(saved);
  saveProgram(ctx);
  load(saved);
  expectMarks(p.state.program, true);
  // saved.vzr is the source by now, so a.vzr counts as another program although it was loaded
  // earlier.
  load(pathA);
  expectMarks(p.state.program, false);
}

TEST_F(ProgramFileMenu, AFailedLoadClearsTheMarksWhenItChangedTheProgram) {
  const auto good = dir.file("good.vzr");
  test::writeFile(good, "1\r\n0\r\n500\r\n2.2\r\n\"sio2\"\r\n1\r\n100\r\n");
  choose(good);
  loadProgram(ctx);
  struct Case {
    const char* name;
    std::string bytes;
    bool changes;
  } cases[] = {
      {"a count that is no number", "x\r\n", false},
      {"a negative count", "-3\r\n", false},
      {"a field that is no number, the values before it the same", "1\r\n0\r\n500\r\nx\r\n", false},
      {"a count stored, then an end", "4\r\n", true},
      {"a threshold stored, then a bad field", "1\r\n0\r\n900\r\nx\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the good file again, since the changing cases leave both the program
    // and its source altered.
    choose(good);
    loadProgram(ctx);
    markStarted(p.state.program);
    const auto bad = dir.file("bad.vzr");
    test::writeFile(bad, c.bytes);
    p.dialogs.boxes.clear();
    choose(bad);
    loadProgram(ctx);
    ASSERT_EQ(p.dialogs.boxes.size(), 1U);
    EXPECT_EQ(p.state.program.CUR_LAYER, 1);  // read, so refreshed
    expectMarks(p.state.program, !c.changes);
    // Unchanged, the program still is the good file's, and loading that goes on.
    EXPECT_EQ(p.state.programSource.path, c.changes ? "" : good);
    p.dialogs.boxes.clear();
    choose(good);
    // After a changing case no source is left to match, and the marks stay cleared even though the
    // good file is loaded.
    loadProgram(ctx);
    expectMarks(p.state.program, !c.changes);
  }
}

// After a load the run button starts what the window shows: a layer of the
// same file goes on from its thickness, a layer of another file and a layer
// never started count from zero, and a cancelled load leaves the layer the
// operator chose. With density 1, geometric factor 100 % and K 1 above
// 6 MHz, one hertz of fall is one ångström.
TEST(LoadThenRun, TheRunButtonStartsTheLayerShownFromWhereItsProgramWent) {
  struct Case {
    const char* name;
    std::optional<std::string> file;  // "a.vzr", "b.vzr" or a cancel
    int layer;                        // current when the run starts
    const char* threshold;            // Text14 and Text17
    double thicknessA;                // at the first frame
  } cases[] = {
      {"the same file again", "a.vzr", 1, "2000", 990.0},
      {"another file", "b.vzr", 1, "2500", 0.0},
      {"a cancelled dialog", std::nullopt, 2, "500", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::RunWindow t;
    t.s.KCAL = 1.0F;
    LayerProgram a;
    a.NLAYER = 3;
    for (int k = 1; k <= 3; ++k) a.layer(k) = {"sio2", 0, 2000, 1.0F, 1.0F, 100.0F, kFalse};
    // Layer 1 has 2000 in a.vzr and 2500 in b.vzr, and layer 2 has 500, so the threshold text
    // alone tells which file and layer a run uses.
    a.layer(2).THRESHOLD = 500;
    LayerProgram b = a;
    b.layer(1).THRESHOLD = 2500;
    test::writeFile(dir.file("a.vzr"), layerProgramBytes(a));
    test::writeFile(dir.file("b.vzr"), layerProgramBytes(b));
    const auto frame = [&](double hz) {
      t.p.time.advance(100);
      t.p.link.receive(test::frameAt(hz));
    };
    t.p.fileDialogs.answers = {dir.file("a.vzr")};
    t.w.loadProgram();
    t.w.rowLabelPressed(1, MouseButton::Left);
    // First run: the frequency falls from 7000000 to 6999010 Hz, that is 990 Hz or 990 Å, and
    // after the stop layer 1 holds this as its reachedA.
    frame(7000000.0);
    t.w.runButtonClicked();
    frame(6999010.0);
    t.w.runButtonClicked();
    ASSERT_NEAR(t.s.program.layer(1).reachedA, 990.0, 0.3);
    // Moves to layer 2, so a return to layer 1 must come from the load, and a cancel can be told
    // by layer 2 staying current.
    t.w.rowLabelPressed(2, MouseButton::Left);

    t.p.fileDialogs.answers = {c.file ? std::optional(dir.file(*c.file)) : std::nullopt};
    t.w.loadProgram();
    EXPECT_EQ(t.c.Text14.text, c.threshold);
    // The frequency is where the first run ended, so the new run adds no growth: THICKNESS shows
    // the value the layer starts from, 990 when it goes on and 0 when it begins.
    frame(6999010.0);
    t.w.runButtonClicked();
    ASSERT_EQ(t.s.RUNNING, 1);
    EXPECT_EQ(t.s.program.CUR_LAYER, c.layer);
    EXPECT_EQ(t.c.Text17.text, c.threshold);
    EXPECT_NEAR(t.s.THICKNESS, c.thicknessA, 0.3);
    t.w.runButtonClicked();
  }
}

// An end after a whole layer keeps what was read: title, source and count are set as for a
// complete file, and the box names the layers loaded and those kept. Slots end at 200, so with 250
// stated and 1 read the kept layers are 2–200, and with 200 read there are none to name.
TEST_F(ProgramFileMenu, AFileThatEndsBeforeItsLayersIsToldWhatTheProgramHolds) {
  const std::string early = "Файл кончился раньше, чем указано в нём: ";
  struct Case {
    int stated;
    int inFile;
    std::string told;
  } cases[] = {
      {5, 2, "после слоя 2 из 5. Слои 1–2 загружены из файла, слои 3–5 остались прежними."},
      {2, 1, "после слоя 1 из 2. Слой 1 загружен из файла, слой 2 остался прежним."},
      {9, 8, "после слоя 8 из 9. Слои 1–8 загружены из файла, слой 9 остался прежним."},
      {250, 1, "после слоя 1 из 250. Слой 1 загружен из файла, слои 2–200 остались прежними."},
      {250, 200, "после слоя 200 из 250. Слои 1–200 загружены из файла."},
  };
  int countWhenShown = -1;
  p.dialogs.onMessage = [&] { countWhenShown = p.state.program.LAYER_COUNT; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.told);
    // Starts over from the known program, or a layer loaded by the case before could pass for one
    // that was kept.
    p.state.program = test::knownProgram();
    p.dialogs.boxes.clear();
    LayerProgram file;
    file.NLAYER = static_cast<std::int16_t>(c.inFile);
    for (int k = 1; k <= c.inFile; ++k)
      file.layer(k) = {"new", 1, static_cast<std::int16_t>(k), 2.0F, 1.0F, 100.0F, kFalse};
    std::string bytes = layerProgramBytes(file);
    // Replaces just the count, the text before the first line end, so the file states more layers
    // than it holds.
    bytes.replace(0, bytes.find('\r'), std::to_string(c.stated));
    const auto path = dir.file("short.vzr");
    test::writeFile(path, bytes);
    countWhenShown = -1;
    choose(path);

    loadProgram(ctx);

    ASSERT_EQ(p.dialogs.boxes.size(), 1U);
    EXPECT_EQ(p.dialogs.boxes[0].text, early + c.told);
    EXPECT_EQ(p.dialogs.boxes[0].title, "VZR40-2");
    // Told, not refused: the load is as it was.
    const int held = std::min(c.stated, kMaxLayers);
    expectRefreshed(held);
    EXPECT_EQ(countWhenShown, held);
    EXPECT_EQ(p.controls.title, "ВZR" + path);
    EXPECT_EQ(p.state.programSource.path, path);
    EXPECT_EQ(p.state.program.layer(c.inFile).MATERIAL, "new");
    // With 200 layers read nothing is left to compare: layer 201 would be past the last slot.
    if (c.inFile < held) {
      const LayerRecord& kept = p.state.program.layer(c.inFile + 1);
      EXPECT_EQ(kept.MATERIAL, test::knownLayer(c.inFile + 1).MATERIAL);
      EXPECT_EQ(kept.THRESHOLD, test::knownLayer(c.inFile + 1).THRESHOLD);
    }
  }
}

TEST_F(ProgramFileMenu, SaveWritesTheNameAsTypedAndLoadGivesItBack) {
  // NLAYER decides how many layers are written; LAYER_COUNT is kept equal to it, as after a load.
  p.state.program.NLAYER = p.state.program.LAYER_COUNT = 3;
  // The comma depends on the quotes around the name, and the Cyrillic letters on the encoding
  // being undone when the file is read.
  p.state.program.layer(2).MATERIAL = "Кварц, «Ёё»";
  const auto path = dir.file("program");  // no extension is added
  choose(path);
  saveProgram(ctx);
  ASSERT_EQ(p.fileDialogs.calls.size(), 1U);
  EXPECT_TRUE(p.fileDialogs.calls[0].save);
  EXPECT_EQ(p.fileDialogs.calls[0].title, "Сохранить ");
  EXPECT_EQ(p.fileDialogs.calls[0].filter, "(*.vzr)|*.vzr|");
  EXPECT_TRUE(p.dialogs.boxes.empty());
  EXPECT_EQ(p.controls.title, "VZR-50");
  EXPECT_EQ(p.state.MEASHUREMENT, kTrue);  // a save changes nothing
  const std::string bytes = test::readFile(path);
  EXPECT_EQ(bytes, layerProgramBytes(p.state.program));
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 1 + 6 * 3);
  EXPECT_FALSE(fs::exists(path + ".vzr"));

  LayerProgram back = test::knownProgram();
  // Emptied first, so the name compared below must have come from the bytes.
  back.layer(2).MATERIAL.clear();
  ASSERT_TRUE(readLayerProgram(bytes, back).status.ok());
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(back.layer(k).MATERIAL, p.state.program.layer(k).MATERIAL);
    EXPECT_EQ(back.layer(k).KGF, p.state.program.layer(k).KGF);
  }

  // Load takes the file saved under its bare name.
  const std::string saved = p.state.program.layer(2).MATERIAL;
  // Overwritten so that the old name can return only through the load.
  p.state.program.layer(2).MATERIAL = "x";
  choose(path);
  loadProgram(ctx);
  EXPECT_TRUE(p.dialogs.boxes.empty());
  EXPECT_EQ(p.state.program.layer(2).MATERIAL, saved);
  EXPECT_EQ(p.controls.title, "ВZR" + path);
}

TEST_F(ProgramFileMenu, CancelledOrFailedSaveChangesNothing) {
  const auto kept = dir.file("kept.vzr");
  test::writeFile(kept, "old\r\n");
  // With no answer queued the dialog counts as cancelled. The empty path queued next has the same
  // effect.
  saveProgram(ctx);  // cancelled
  choose("");
  saveProgram(ctx);
  EXPECT_TRUE(p.dialogs.boxes.empty());

  fs::create_directory(dir.file("folder.vzr"));
  // A folder can be named in the dialog but not written as a file, so this save ends in a box.
  choose(dir.file("folder.vzr"));
  saveProgram(ctx);
  ASSERT_EQ(p.dialogs.boxes.size(), 1U);
  EXPECT_EQ(p.dialogs.boxes[0].text,
            "Ошибка записи файла: " + dir.file("folder.vzr") + ": это папка");
  EXPECT_EQ(p.dialogs.boxes[0].title, "VZR40-2");
  EXPECT_EQ(test::readFile(kept), "old\r\n");
  EXPECT_EQ(p.controls.title, "VZR-50");
  EXPECT_EQ(p.state.program.NLAYER, test::kKnownCount);
}

// The values are checked before the old file is replaced: after the refusal kept.vzr still has its
// former content. The box names the layer, the field and the value, here layer 3 with an infinite
// Z factor.
TEST_F(ProgramFileMenu, AValueTheReaderWouldRefuseIsNeverWritten) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const auto kept = dir.file("kept.vzr");
  test::writeFile(kept, "old\r\n");
  p.state.program.layer(3).ZFACTOR = kInf;
  choose(kept);
  saveProgram(ctx);
  ASSERT_EQ(p.dialogs.boxes.size(), 1U);
  EXPECT_EQ(p.dialogs.boxes[0].text, std::string(kUnwritableValueText) + "слой 3, Z фактор: INF");
  EXPECT_EQ(p.dialogs.boxes[0].title, "VZR40-2");
  EXPECT_EQ(test::readFile(kept), "old\r\n");

  // Beyond the program's count a slot's value is not written, so it does not count.
  p.state.program.layer(3).ZFACTOR = 1.0F;
  // This is the first slot past the written ones, so a check reaching one layer too far would
  // refuse the save.
  p.state.program.layer(test::kKnownCount + 1).DENSITY = std::nanf("");
  p.dialogs.boxes.clear();
  choose(kept);
  saveProgram(ctx);
  EXPECT_TRUE(p.dialogs.boxes.empty());
  EXPECT_EQ(test::readFile(kept), layerProgramBytes(p.state.program));
}

TEST_F(ProgramFileMenu, TheProgramsSourceIsNotedAtALoadOrASaveAndAChangeIsSeen) {
  // The hashes worked out by sha256sum over the file's bytes.
  const auto loaded = dir.file("a.vzr");
  const std::string bytes = "1\r\n0\r\n500\r\n2.2\r\n\"sio2\"\r\n1\r\n100\r\n";
  test::writeFile(loaded, bytes);
  choose(loaded);
  loadProgram(ctx);
  ASSERT_TRUE(p.dialogs.boxes.empty());
  // A reference, so it shows what the latest load or save has noted.
  const ProgramSource& src = p.state.programSource;
  EXPECT_EQ(src.path, loaded);
  EXPECT_EQ(src.fileSha256, "c80ba86e7cb5286d20fe56e80e841baf666b3aea8d04e4f829194ac7f75d7a5d");
  EXPECT_FALSE(programChangedSinceSource(p.state));

  // The answer comes from comparing contents and not from a flag set by an edit: 600 differs from
  // the 500 loaded, and going back to 500 makes the program unchanged again.
  p.state.program.layer(1).THRESHOLD = 600;  // as a typed value is stored
  EXPECT_TRUE(programChangedSinceSource(p.state));
  p.state.program.layer(1).THRESHOLD = 500;  // typed back
  EXPECT_FALSE(programChangedSinceSource(p.state));

  // A file written in another layout (commas, no final line end) that reads
  // as the same program: its own bytes are named, the program is unchanged.
  const auto other = dir.file("b.vzr");
  test::writeFile(other, "1,0,500,2.2,\"sio2\",1,100");
  choose(other);
  loadProgram(ctx);
  EXPECT_EQ(src.fileSha256, "8e54d7fb05fd49037ebcff5e50dcf6cf3ce75fd9483f6ec78c390f56ff3f83e3");
  EXPECT_FALSE(programChangedSinceSource(p.state));

  // A save names what it wrote; a failed load that changed the program names nothing.
  const auto saved = dir.file("c.vzr");
  choose(saved);
  saveProgram(ctx);
  EXPECT_EQ(src.path, saved);
  EXPECT_EQ(src.fileSha256, Sha256::hex(test::readFile(saved)));
  // The stated 2 replaces the count of 1, so this failed load has changed the program and the path
  // and hash are dropped.
  test::writeFile(dir.file("bad.vzr"), "2\r\n");  // the count is taken, then the file ends
  choose(dir.file("bad.vzr"));
  loadProgram(ctx);
  EXPECT_EQ(src.path, "");
  EXPECT_EQ(src.fileSha256, "");
}

}  // namespace
}  // namespace vzr
