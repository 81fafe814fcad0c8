// A program of 200 layers, the most the program holds, taken through every
// operation on it as the operator gives them: load, selection on every page,
// typed values, the pick of a material at and below the insertion limit,
// removal from the end, the middle and the start, the "Слой" menu, save and
// load back, a design import of 200 layers, editing and moving in the
// library, a new project. After each step the program is compared with a
// model kept beside it, and every page of the table with the program. Meant
// for the sanitizer build as much as for the plain one: it walks every edge
// of the 200 slots.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "base/number_text.h"
#include "editor/layer_editing.h"
#include "editor/table_view.h"
#include "files/layer_program_file.h"
#include "library/library_blocks.h"
#include "library/library_file.h"
#include "library/material_library_window.h"
#include "support/fakes.h"
#include "support/table_check.h"

namespace vzr {
namespace {

namespace fs = std::filesystem;

// The same layers, field by field (reals as the program writes them).
bool sameLayer(const LayerRecord& a, const LayerRecord& b) {
  return a.MATERIAL == b.MATERIAL && a.THICK == b.THICK && a.THRESHOLD == b.THRESHOLD &&
         singleText(a.DENSITY) == singleText(b.DENSITY) &&
         singleText(a.ZFACTOR) == singleText(b.ZFACTOR) && singleText(a.KGF) == singleText(b.KGF);
}

class FullProgram : public ::testing::Test {
 protected:
  FullProgram() {
    fs::copy_file(std::string(VZR_SOURCE_DIR) + "/data/lib_material_vzr50.lmt",
                  dataFilePath(dir.path(), kLibraryFileName));
    w.startUp();
    w.context().library = &lib;
  }

  // The program holds the model's layers, and every page shows them.
  void expectModel(const std::string& step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(s.program.NLAYER, static_cast<int>(model.size()));
    ASSERT_EQ(s.program.LAYER_COUNT, s.program.NLAYER);
    for (std::size_t i = 0; i < model.size(); ++i) {
      const int k = static_cast<int>(i) + 1;
      EXPECT_TRUE(sameLayer(s.program.layer(k), model[i])) << "layer " << k;
    }
    expectEveryPage();
    EXPECT_TRUE(p.dialogs.boxes.empty()) << p.dialogs.boxes.front().text;
  }
  void expectEveryPage() {
    const int page = c.VSK.value;
    for (int i = 0; i <= c.VSK.max; ++i) {
      w.scrollChanged(i);
      EXPECT_EQ(test::tableMismatch(s, c), "") << "page " << i;
    }
    w.scrollChanged(page);
  }
  void takeModel() {
    model.clear();
    for (int k = 1; k <= s.program.NLAYER; ++k) model.push_back(s.program.layer(k));
  }
  // Shows the page of layer k and returns its row.
  int rowOf(int k) {
    w.scrollChanged((k - 1) / kRowsPerPage);
    return (k - 1) % kRowsPerPage + 1;
  }
  void select(int k) {
    w.rowLabelPressed(rowOf(k), MouseButton::Left);
    ASSERT_EQ(s.program.CUR_LAYER, k);
  }
  // "Убрать" from the pop-up menu over the row label of layer k.
  void remove(int k) {
    p.popup.answers = {LayerMenuItem::dellayer};
    w.rowLabelPressed(rowOf(k), MouseButton::Right);
    model.erase(model.begin() + (k - 1));
  }
  // "Вставить" and a pick of library row `row` with layer k current.
  void pick(int k, int row) {
    select(k);
    p.popup.answers = {LayerMenuItem::inslayer};
    w.rowLabelPressed(rowOf(k), MouseButton::Right);
    ASSERT_TRUE(lib.controls().visible);
    const auto r = static_cast<std::size_t>(row);
    LayerRecord fresh;
    fresh.MATERIAL = lib.library().LIB_NAME[r];
    fresh.DENSITY = s.LIB_DENSITY[r];
    fresh.ZFACTOR = s.LIB_ZFACTOR[r];
    fresh.KGF = 100.0F;
    lib.namePressed(row, MouseButton::Left);
    if (model.size() < static_cast<std::size_t>(kInsertLimit)) {
      model.insert(model.begin() + (k - 1), fresh);
      EXPECT_FALSE(lib.controls().visible);
    } else {
      // At the limit nothing is inserted and no layer changes; the operator is told.
      ASSERT_EQ(p.dialogs.boxes.size(), 1U);
      EXPECT_EQ(p.dialogs.boxes[0].text, kProgramFullText);
      p.dialogs.boxes.clear();
      EXPECT_TRUE(lib.controls().visible);
    }
  }
  void typeInto(CellColumn column, int k, const std::string& text) {
    const int row = rowOf(k);
    w.cellEdited(column, row, text, text.size());
    w.cellLeft(column, row);
  }
  std::string file(const std::string& name) const { return dir.file(name); }

  test::TempDir dir;
  test::FakePlatform p{dir.path()};
  test::FakeEventPump pump;
  MainWindow w{p.state, p.services()};
  MaterialLibraryWindow lib{p.state, w, {p.dialogs, p.files, pump}};
  ProgramState& s = p.state;
  const MainControls& c = w.controls();
  std::vector<LayerRecord> model;
};

TEST_F(FullProgram, TwoHundredLayersThroughEveryOperation) {
  // Load: 200 layers with values at the edges of their ranges.
  const std::string golden =
      std::string(VZR_SOURCE_DIR) + "/tests/data/layer_program/round_trip_200_layers.vzr";
  p.fileDialogs.answers = {golden};
  w.loadProgram();
  ASSERT_EQ(s.program.NLAYER, kMaxLayers);
  takeModel();
  expectModel("load");

  // A selection on every row of every page.
  for (int k = 1; k <= kMaxLayers; ++k) {
    SCOPED_TRACE(k);
    select(k);
    EXPECT_EQ(c.Text17.text, integerText(s.program.layer(k).THRESHOLD));
    EXPECT_EQ(c.Text18.text, s.program.layer(k).MATERIAL);
  }

  // Typed values in the first and the last layer.
  for (int k : {1, kMaxLayers}) {
    typeInto(CellColumn::tabporthic, k, "1234");
    typeInto(CellColumn::tabz, k, "2.5");
    typeInto(CellColumn::tabkgf, k, "95");
    typeInto(CellColumn::tabp, k, "7");  // shown again, never stored
    LayerRecord& l = model[static_cast<std::size_t>(k - 1)];
    l.THRESHOLD = 1234;
    l.ZFACTOR = 2.5F;
    l.KGF = 95.0F;
  }
  w.kcalFocusReceived();
  w.kcalEdited("2");
  w.kcalLeft();
  EXPECT_EQ(s.KCAL, 2.0F);
  expectModel("typed values");

  // At 200 layers a pick inserts nothing and changes no layer.
  pick(kMaxLayers, 1);
  pick(1, 24);
  expectModel("picks at the limit");

  // Removal from the end, the middle and the start, down to 195 layers.
  remove(kMaxLayers);
  remove(100);
  remove(1);
  remove(kMaxLayers - 3);
  remove(kRowsPerPage);
  ASSERT_EQ(model.size(), 195U);
  expectModel("removals");

  // Picks below the limit insert: at the start; then at the limit again.
  pick(1, 2);
  ASSERT_EQ(model.size(), static_cast<std::size_t>(kInsertLimit));
  pick(kInsertLimit, 3);
  pick(kInsertLimit / 2, 4);
  expectModel("picks below and at the limit");
  // "Пустой" does nothing.
  p.popup.answers = {LayerMenuItem::em};
  w.rowLabelPressed(rowOf(50), MouseButton::Right);
  expectModel("Пустой");

  // Save, and load into another window: the same program.
  const std::string saved = file("saved.vzr");
  p.fileDialogs.answers = {saved};
  w.saveProgram();
  {
    test::FakePlatform q;
    MainWindow other(q.state, q.services());
    other.startUp();
    q.fileDialogs.answers = {saved};
    other.loadProgram();
    ASSERT_TRUE(q.dialogs.boxes.empty());
    ASSERT_EQ(q.state.program.NLAYER, static_cast<int>(model.size()));
    for (std::size_t i = 0; i < model.size(); ++i)
      EXPECT_TRUE(sameLayer(q.state.program.layer(static_cast<int>(i) + 1), model[i])) << i + 1;
  }
  expectModel("save");

  // A design of 200 layers: thresholds V * F / 100, the known densities.
  std::string design = "200\r\nd\r\n0\r\n50\r\nx\r\ny\r\nz\r\n";
  const char* names[] = {"sio2", "ti02", "mgf2", "zro2", "al2o3", "Ta2O5"};
  const float densities[] = {2.7F, 4.2F, 3.6F, 5.7F, 3.8F, 0.0F};
  for (int k = kMaxLayers; k >= 1; --k)
    design += integerText(10 * k + 1) + "\r\n\"" + names[k % 6] + "\"\r\nx\r\n" +
              integerText(90 + k % 10) + "\r\n";
  test::writeFile(file("design.anl"), design);
  p.fileDialogs.answers = {file("design.anl")};
  w.importDesign();
  ASSERT_TRUE(p.dialogs.boxes.empty()) << p.dialogs.boxes.front().text;
  ASSERT_EQ(s.program.NLAYER, kMaxLayers);
  for (int k = 1; k <= kMaxLayers; ++k) {
    SCOPED_TRACE(k);
    const LayerRecord& l = s.program.layer(k);
    // (10k + 1) * 50 / 100 = 5k + 0.5, to the even neighbour.
    EXPECT_EQ(l.THRESHOLD, 5 * k + (k % 2 == 1 ? 1 : 0));
    EXPECT_EQ(l.MATERIAL, names[k % 6]);
    EXPECT_EQ(l.KGF, static_cast<float>(90 + k % 10));
    if (k % 6 != 5) {
      EXPECT_EQ(l.DENSITY, densities[k % 6]);
    }
    EXPECT_EQ(l.STARTED, kFalse);
  }
  takeModel();
  expectModel("import");

  // The library: delete the last material, insert one before the third,
  // correct it, move it up and down, delete it again.
  p.popup.answers = {LayerMenuItem::inslayer};
  w.rowLabelPressed(1, MouseButton::Right);
  const auto before = test::readFile(dataFilePath(dir.path(), kLibraryFileName));
  const auto confirm = [&](void (MaterialLibraryWindow::*command)(), int row, const char* name,
                           const char* density, const char* z) {
    lib.valuePressed(row, MouseButton::Left);
    (lib.*command)();
    ASSERT_TRUE(lib.confirmation().visible);
    if (name != nullptr) {
      lib.confirmationTyped(ConfirmationBox::Name, name);
      lib.confirmationTyped(ConfirmationBox::Density, density);
      lib.confirmationTyped(ConfirmationBox::Zfactor, z);
    }
    lib.confirmationAccepted();
    ASSERT_TRUE(p.dialogs.boxes.empty()) << p.dialogs.boxes.front().text;
  };
  confirm(&MaterialLibraryWindow::delmatChosen, kLibraryRows, nullptr, nullptr, nullptr);
  EXPECT_EQ(lib.library().LIB_COUNT, kLibraryRows - 1);
  confirm(&MaterialLibraryWindow::insmatChosen, 3, "Новый", "2.5", "1.5");
  EXPECT_EQ(lib.library().LIB_NAME[3], "Новый");
  confirm(&MaterialLibraryWindow::cormatChosen, 3, "Новый2", "3.5", "0.5");
  EXPECT_EQ(s.LIB_DENSITY[3], 3.5F);
  lib.valuePressed(3, MouseButton::Left);
  lib.moveupChosen();
  EXPECT_EQ(lib.library().LIB_NAME[2], "Новый2");
  lib.movedownChosen();
  lib.movedownChosen();
  EXPECT_EQ(lib.library().LIB_NAME[4], "Новый2");
  confirm(&MaterialLibraryWindow::delmatChosen, 4, nullptr, nullptr, nullptr);
  EXPECT_EQ(lib.library().LIB_COUNT, kLibraryRows - 1);
  const auto after = test::readFile(dataFilePath(dir.path(), kLibraryFileName));
  const auto blocksBefore = splitIntoBlocks(*readFieldsAsText(before, {}));
  const auto blocksAfter = splitIntoBlocks(*readFieldsAsText(after, {}));
  ASSERT_TRUE(blocksBefore && blocksAfter);
  EXPECT_EQ(*blocksAfter,
            std::vector<MaterialBlock>(blocksBefore->begin(), blocksBefore->end() - 1));
  // A pick from the edited library into the full program.
  lib.show();
  pick(kMaxLayers, 4);
  expectModel("library edits");

  // A new project empties the program.
  w.newProject();
  model.clear();
  expectModel("new project");
}

}  // namespace
}  // namespace vzr
