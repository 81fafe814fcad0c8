/*
 * Checks the layer program's text format and the menu actions that load and save it. The first
 * group passes bytes straight through readLayerProgram and layerProgramBytes; the second drives
 * loadProgram and saveProgram on a faked window with files in a temporary folder. The format is a
 * layer count followed by six values per layer. A load reads into the program, refreshes the table
 * and only then reports a failure; a save checks and writes the program without changing it. Both
 * note the path and hash of the file, against which later changes are judged.
 */
#include "files/layer_program_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "base/sha256.h"
#include "editor/table_view.h"
#include "io/field_error.h"
#include "support/fakes.h"
#include "support/golden_program.h"
#include "window/main_context.h"

namespace vzr {
namespace {

namespace fs = std::filesystem;

TEST(LayerProgramFile, GoldenFiles) {
  const auto cases = test::goldenCases("layer_program", ".vzr");
  EXPECT_GE(cases.size(), 13U);
  for (const fs::path& file : cases) {
    SCOPED_TRACE(file.filename().string());
    const std::string bytes = test::readFile(file.string());
    const auto e = test::parseExpectation(
        test::readFile(fs::path(file).replace_extension(".expect").string()));
    LayerProgram program = test::knownProgram();

    // The program is filled in place even when reading fails partway, so the outcome carries the
    // number of layers read and the slots are compared with that in mind.
    const ProgramReadOutcome out = readLayerProgram(bytes, program);

    const std::string& status = e.values.at("status");
    EXPECT_EQ(out.status ? std::string("ok") : out.status.failure().message, status);
    EXPECT_EQ(program.NLAYER, std::stoi(e.values.at("nlayer")));
    EXPECT_EQ(out.layersRead, std::stoi(e.values.at("layers_read")));
    // The reader leaves the table's count and the current layer to the refresh.
    EXPECT_EQ(program.LAYER_COUNT, test::kKnownCount);
    EXPECT_EQ(program.CUR_LAYER, 5);
    test::expectLayers(program, e, out.layersRead);
    // Only files marked for it must come back byte for byte. The reader also accepts other
    // layouts, such as commas between values, which the writer never produces.
    if (e.roundtrip) {
      EXPECT_EQ(layerProgramBytes(program), bytes);
    }
  }
}

// The order in the file differs from the order in the struct: the material name comes fourth,
// after DENSITY, and STARTED is not written at all. Floats take their short form, so 2.2F is "2.2"
// and 1e-7F is "1E-07". Names are written in code page 1251 and a comma may stand inside the
// quotes. The digit 2 is spelled \x32 because a plain 2 after \xB9 would be taken as part of that
// hex escape.
TEST(LayerProgramFile, WritesOneFieldALineInFileOrder) {
  LayerProgram p;
  p.NLAYER = 2;
  p.layer(1) = {"sio2", 1200, -5, 2.2F, 1.0F, 100.0F, kTrue};
  p.layer(2) = {"Оксид, №2", 0, 32767, 0.1F, 1e-7F, 98.5F, kFalse};
  p.layer(3).MATERIAL = "not written";
  EXPECT_EQ(layerProgramBytes(p),
            "2\r\n1200\r\n-5\r\n2.2\r\n\"sio2\"\r\n1\r\n100\r\n"
            "0\r\n32767\r\n0.1\r\n\"\xCE\xEA\xF1\xE8\xE4, \xB9\x32\"\r\n1E-07\r\n98.5\r\n");
}

// The count is held to the range 0 to 200 in the first line as well as in the layers that follow,
// so the two agree. A full program has 1 + 6 * 200 = 1201 lines, and 250 gives the same output as
// 200.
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

// A double quote inside a name would end the quoted text early and shift each later value by some
// fields. The writer turns it into an apostrophe, so layer 2 still reads back in its place.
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

// The menu items on a main window's model, with files in a temporary folder.
class ProgramFileMenu : public ::testing::Test {
 protected:
  // The program starts with known values, MEASHUREMENT is set and the table is drawn, which makes
  // each effect of a refresh visible.
  ProgramFileMenu() {
    p.state.program = test::knownProgram();
    p.state.MEASHUREMENT = kTrue;
    p.controls.title = "VZR-50";
    SHOWTAB(ctx);
  }
  void choose(std::optional<std::string> path) { p.fileDialogs.answers.push_back(std::move(path)); }
  // Rows that are hidden are left out, so the string shows both which layers are on the page and
  // how many rows are in use.
  std::string labels() const {
    std::string s;
    for (int r = 1; r <= kRowsPerPage; ++r)
      if (p.controls.Labeln[r].visible) s += p.controls.Labeln[r].text + " ";
    return s;
  }
  // Hidden rows are included here, since a tooltip belongs to a row whether or not it is shown.
  std::string tooltips() const {
    std::string s;
    for (int r = 1; r <= kRowsPerPage; ++r) s += p.controls.tabp[r].tooltip + ";";
    return s;
  }
  // Every load ends with the same refresh, whatever happened before it.
  void expectRefreshed(int count) {
    EXPECT_EQ(p.state.MEASHUREMENT, kFalse);
    EXPECT_EQ(p.state.program.CUR_LAYER, 1);
    EXPECT_EQ(p.state.program.LAYER_COUNT, count);
    EXPECT_EQ(p.state.program.NLAYER, count);
  }

  test::TempDir dir;
  test::FakePlatform p;
  MainContext ctx{p.state, p.controls, p.services(), {}};
};

TEST_F(ProgramFileMenu, CancelledLoadReadsNothingButRefreshes) {
  // NLAYER now differs from LAYER_COUNT, so the table can show three rows only if the refresh
  // takes the new count although nothing was read.
  p.state.program.NLAYER = 3;  // as a file that stated 3 layers leaves it
  p.state.program.layer(2).THICK = 42;
  loadProgram(ctx);
  ASSERT_EQ(p.fileDialogs.calls.size(), 1U);
  EXPECT_FALSE(p.fileDialogs.calls[0].save);
  EXPECT_EQ(p.fileDialogs.calls[0].title, "Загрузить");
  EXPECT_EQ(p.fileDialogs.calls[0].filter, "(*.VZR)|*.VZR");
  expectRefreshed(3);
  EXPECT_EQ(labels(), "1 2 3 ");
  EXPECT_EQ(p.controls.tabthick[2].text, "42");
  EXPECT_EQ(p.controls.title, "VZR-50");
  EXPECT_TRUE(p.dialogs.boxes.empty());

  choose("");  // a dialog that returns no name is a cancel too
  loadProgram(ctx);
  expectRefreshed(3);
  EXPECT_TRUE(p.dialogs.boxes.empty());
}

TEST_F(ProgramFileMenu, LoadOfTwelveLayersShowsThemWithTooltipsOnRowsOneToEight) {
  LayerProgram twelve;
  twelve.NLAYER = 12;
  for (int k = 1; k <= 12; ++k)
    twelve.layer(k) = {
        "m" + std::to_string(k), static_cast<std::int16_t>(k), 100, 1.0F, 1.0F, 100.0F, kFalse};
  // The mixed case of the extension must not keep the file from loading.
  const auto path = dir.file("twelve.VzR");
  test::writeFile(path, layerProgramBytes(twelve));
  // Value 1 is the second page of eight rows, so row 4 shows layer 8 + 4 = 12.
  p.controls.VSK.value = 1;  // the page on display stays
  choose(path);

  loadProgram(ctx);

  expectRefreshed(12);
  EXPECT_EQ(p.controls.title, "ВZR" + path);
  // Tooltips go by row number and not by the page: row 1 shows layer 9 but carries the name of
  // layer 1.
  EXPECT_EQ(tooltips(), "m1;m2;m3;m4;m5;m6;m7;m8;");
  EXPECT_EQ(p.controls.VSK.value, 1);
  EXPECT_EQ(labels(), "9 10 11 12 ");
  EXPECT_EQ(p.controls.tabp[4].text, "1 (m12)");
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(p.state.program.layer(k).THICK, k);
  // Loading leaves the started flags and the layers above the program alone.
  EXPECT_EQ(p.state.program.layer(3).STARTED, kTrue);
  EXPECT_EQ(p.state.program.layer(13).MATERIAL, "old 13");
  EXPECT_TRUE(p.dialogs.boxes.empty());
}

TEST_F(ProgramFileMenu, FailedLoadRefreshesKeepsTheTitleAndThenTellsWhy) {
  const auto broken = dir.file("broken.vzr");
  test::writeFile(broken, "3\r\n100\r\n1200\r\n2.2\r\n\"sio2\"\r\n1\r\n100\r\n200\r\n");
  // The order of the cases matters. The broken file leaves a count of 3 and one new tooltip, and
  // the two cases after it, which read nothing, must find both unchanged.
  struct Case {
    std::string path;
    std::string message;
    int count;
    std::string tooltips;
  } cases[] = {
      {broken, "Ошибка чтения: неожиданный конец файла (строка 9, слой 2: порог. толщина)", 3,
       "sio2;old 2;old 3;old 4;old 5;old 6;old 7;;"},
      {dir.file("missing.vzr"),
       "Не удается открыть файл: " + dir.file("missing.vzr") + ": нет такого файла или папки", 3,
       "sio2;old 2;old 3;old 4;old 5;old 6;old 7;;"},
      {dir.path(), "Не удается открыть файл: " + dir.path() + ": это папка", 3,
       "sio2;old 2;old 3;old 4;old 5;old 6;old 7;;"},
  };
  for (int r = 1; r <= kRowsPerPage; ++r)
    p.controls.tabp[r].tooltip = r <= 7 ? "old " + std::to_string(r) : "";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    p.dialogs.boxes.clear();
    p.state.MEASHUREMENT = kTrue;
    choose(c.path);
    // -1 stands for a box that was never shown, so the later comparison fails in that case too.
    int countWhenShown = -1;
    // The count is taken at the moment the box appears, which proves that the refresh came before
    // the message and not just that both happened.
    p.dialogs.onMessage = [&] { countWhenShown = p.state.program.LAYER_COUNT; };

    loadProgram(ctx);

    expectRefreshed(c.count);
    ASSERT_EQ(p.dialogs.boxes.size(), 1U);
    EXPECT_EQ(p.dialogs.boxes[0].text, c.message);
    EXPECT_EQ(p.dialogs.boxes[0].title, "VZR40-2");
    EXPECT_EQ(countWhenShown, c.count);  // the box stands over the refreshed table
    EXPECT_EQ(p.controls.title, "VZR-50");
    // Only layer 1 was read whole, so only row 1 gets a new tooltip; the others keep their old
    // texts, the empty one on row 8 included.
    EXPECT_EQ(tooltips(), c.tooltips);
  }
  // Nothing is left open: the same file loads at once when it is whole.
  test::writeFile(broken, "1\r\n7\r\n8\r\n1\r\n\"x\"\r\n1\r\n100\r\n");
  p.dialogs.boxes.clear();
  choose(broken);
  loadProgram(ctx);
  EXPECT_TRUE(p.dialogs.boxes.empty());
  expectRefreshed(1);
  EXPECT_EQ(p.controls.title, "ВZR" + broken);
}

TEST_F(ProgramFileMenu, SaveWritesTheNameAsTypedAndLoadGivesItBack) {
  p.state.program.NLAYER = p.state.program.LAYER_COUNT = 3;
  // The name has a comma and non-ASCII letters that code page 1251 can hold, so it must survive
  // the round trip without a question mark.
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
  // One line for the count and six for each of three layers make 19.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 1 + 6 * 3);
  EXPECT_FALSE(fs::exists(path + ".vzr"));

  LayerProgram back = test::knownProgram();
  back.layer(2).MATERIAL.clear();
  ASSERT_TRUE(readLayerProgram(bytes, back).status.ok());
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(back.layer(k).MATERIAL, p.state.program.layer(k).MATERIAL);
    EXPECT_EQ(back.layer(k).KGF, p.state.program.layer(k).KGF);
  }
}

TEST_F(ProgramFileMenu, CancelledOrFailedSaveChangesNothing) {
  const auto kept = dir.file("kept.vzr");
  test::writeFile(kept, "old\r\n");
  saveProgram(ctx);  // cancelled
  // An empty name counts as a cancel, just as no answer does, so neither call may write or show a
  // box.
  choose("");
  saveProgram(ctx);
  EXPECT_TRUE(p.dialogs.boxes.empty());

  // A folder under the chosen name makes the write fail after the dialog has been answered.
  fs::create_directory(dir.file("folder.vzr"));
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

TEST_F(ProgramFileMenu, AValueTheReaderWouldRefuseIsNeverWritten) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const auto kept = dir.file("kept.vzr");
  test::writeFile(kept, "old\r\n");
  // The value sits in the third layer, so a writer that checked while writing would already have
  // put two layers into the file. The old content shows that the check comes first.
  p.state.program.layer(3).ZFACTOR = kInf;
  choose(kept);
  saveProgram(ctx);
  ASSERT_EQ(p.dialogs.boxes.size(), 1U);
  EXPECT_EQ(p.dialogs.boxes[0].text, std::string(kUnwritableValueText) + "слой 3, Z фактор: INF");
  EXPECT_EQ(p.dialogs.boxes[0].title, "VZR40-2");
  EXPECT_EQ(test::readFile(kept), "old\r\n");

  // Beyond the program's count a slot's value is not written, so it does not count.
  p.state.program.layer(3).ZFACTOR = 1.0F;
  // The first slot past the program's count holds a value that could not be written, and the save
  // must go through all the same.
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
  // This is a reference into the state, so the checks further down see what each later load or
  // save has noted.
  const ProgramSource& src = p.state.programSource;
  EXPECT_EQ(src.path, loaded);
  EXPECT_EQ(src.fileSha256, "c80ba86e7cb5286d20fe56e80e841baf666b3aea8d04e4f829194ac7f75d7a5d");
  EXPECT_FALSE(programChangedSinceSource(p.state));

  p.state.program.layer(1).THRESHOLD = 600;  // as a typed value is stored
  EXPECT_TRUE(programChangedSinceSource(p.state));
  // Putting the old value back makes the program unchanged again, so the answer rests on a
  // comparison of content and not on a flag set by an edit.
  p.state.program.layer(1).THRESHOLD = 500;  // typed back
  EXPECT_FALSE(programChangedSinceSource(p.state));

  // A file written in another layout (commas, no final line end) that reads
  // as the same program: its own bytes are named, the program is unchanged.
  const auto other = dir.file("b.vzr");
  test::writeFile(other, "1,0,500,2.2,\"sio2\",1,100");
  choose(other);
  loadProgram(ctx);
  // The hash covers the bytes as they stand in the file. Hashing the rewritten form instead would
  // give the value of the first file, since both hold the same program.
  EXPECT_EQ(src.fileSha256, "8e54d7fb05fd49037ebcff5e50dcf6cf3ce75fd9483f6ec78c390f56ff3f83e3");
  EXPECT_FALSE(programChangedSinceSource(p.state));

  // A save names what it wrote; a failed load names nothing.
  const auto saved = dir.file("c.vzr");
  choose(saved);
  saveProgram(ctx);
  EXPECT_EQ(src.path, saved);
  EXPECT_EQ(src.fileSha256, Sha256::hex(test::readFile(saved)));
  // "x" cannot be read as a layer count, so this load fails, and the path and hash noted by the
  // save must be cleared.
  test::writeFile(dir.file("bad.vzr"), "x\r\n");
  choose(dir.file("bad.vzr"));
  loadProgram(ctx);
  EXPECT_EQ(src.path, "");
  EXPECT_EQ(src.fileSha256, "");
}

}  // namespace
}  // namespace vzr
