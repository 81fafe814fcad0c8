/*
 * Drives the library window's editing commands from the menu choice to the bytes of the library
 * file. A test writes a file, shows the window, selects a row and chooses a command; moves act at
 * once, while insert, delete and correct wait for the confirmation to be accepted. The checks then
 * compare the whole file, the rows shown, the selection and the message boxes. Refused, declined
 * or failed edits must leave the file byte for byte as it was. Other tests change the file behind
 * the window's back, or run commands from inside the event pump.
 */
#include "library/library_editing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include "support/file_size_limit.h"
#endif
#include "library/library_blocks.h"
#include "library/library_load.h"
#include "support/library_rig.h"

namespace vzr {
namespace {

using test::blockLibrary;
using test::materialBlock;

// The window shown over a library of n materials in 34-field blocks (see
// blockLibrary: material k is "m<k>", density k + 0.5, Z factor k / 10).
class Editing : public ::testing::Test {
 protected:
  void open(int n) { open(blockLibrary(n)); }
  void open(const std::string& bytes) {
    // The file has to be in place before show(), which loads it.
    r.library(bytes);
    r.lib.show();
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(r.c.visible);
  }
  // Presses a value rather than the name, since a press on the name picks the material and hides
  // the window.
  void select(int k) { r.lib.valuePressed(k, MouseButton::Left); }
  // Only visible rows are taken, so after a delete the result also shows that the freed row was
  // hidden. Rows count from 1.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (std::size_t k = 1; k <= kLibraryRows; ++k)
      if (r.c.Labn[k].visible) out.push_back(r.c.Labn[k].text);
    return out;
  }
  // Gives an empty text when no box was shown, so it can be streamed into a failure message at any
  // point.
  std::string lastMessage() const {
    return r.p.dialogs.boxes.empty() ? std::string() : r.p.dialogs.boxes.back().text;
  }
  // Goes through the window's own handler instead of setting the boxes' text, because the handler
  // is the way typed text reaches the window. Call it after the command, which fills the boxes
  // itself.
  void type(const std::string& name, const std::string& density, const std::string& z) {
    r.lib.confirmationTyped(ConfirmationBox::Name, name);
    r.lib.confirmationTyped(ConfirmationBox::Density, density);
    r.lib.confirmationTyped(ConfirmationBox::Zfactor, z);
  }
  test::LibraryRig r;
};

TEST_F(Editing, PromptsNameTheSelectedMaterial) {
  open(3);
  select(2);
  struct Case {
    void (MaterialLibraryWindow::*command)();
    const char* prompt;
    const char* caption;
    // Whether the entry boxes and their captions are shown. When false, as for a delete, the three
    // texts after it are not compared.
    bool boxes;
    const char* name;
    const char* density;
    const char* z;
  } cases[] = {
      {&MaterialLibraryWindow::insmatChosen, "Перед m2  будет вставлен новый материал. Продолжить?",
       "НОВЫЙ МАТЕРИАЛ", true, "", "", "1"},
      {&MaterialLibraryWindow::delmatChosen, "Материал m2  будет удален. Продолжить?", "УДАЛЕНИЕ",
       false, "", "", ""},
      {&MaterialLibraryWindow::cormatChosen, "Материал m2  будет корректирован. Продолжить?",
       "КОРРЕКЦИЯ", true, "m2", "2.5", "0.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // The boxes are emptied first, so the texts found later must come from the command itself and
    // not from the case before. For a correction of m2 these are "m2", 2 + 0.5 and 2 / 10; an
    // insert starts with only the Z factor filled, as "1".
    r.lib.confirmationTyped(ConfirmationBox::Name, "");
    r.lib.confirmationTyped(ConfirmationBox::Density, "");
    r.lib.confirmationTyped(ConfirmationBox::Zfactor, "");
    (r.lib.*c.command)();
    EXPECT_TRUE(r.confirm.visible);
    EXPECT_EQ(r.confirm.Label1.text, c.prompt);
    EXPECT_EQ(r.confirm.caption, c.caption);
    for (const Control* box :
         {&r.confirm.nameBox, &r.confirm.densityBox, &r.confirm.zBox, &r.confirm.nameCaption,
          &r.confirm.densityCaption, &r.confirm.zCaption})
      EXPECT_EQ(box->visible, c.boxes);
    if (c.boxes) {
      EXPECT_EQ(r.confirm.nameBox.text, c.name);
      EXPECT_EQ(r.confirm.densityBox.text, c.density);
      EXPECT_EQ(r.confirm.zBox.text, c.z);
    }
    r.lib.confirmationDeclined();
    EXPECT_FALSE(r.confirm.visible);
  }
  // Choosing and declining commands must not write anything.
  EXPECT_EQ(r.libraryBytes(), blockLibrary(3));
}

TEST_F(Editing, NothingSelectedMakesEveryCommandUnavailable) {
  open(3);
  const LibraryControls& c = r.c;
  for (const MenuItem* item : {&c.delmat, &c.insmat, &c.cormat, &c.moveup, &c.movedown})
    EXPECT_FALSE(item->enabled);
  // Pressing a name picks and hides; the right button and empty rows select nothing.
  r.lib.valuePressed(2, MouseButton::Right);
  // With three materials, row 4 is empty and row 0 does not exist.
  r.lib.valuePressed(4, MouseButton::Left);
  r.lib.valuePressed(0, MouseButton::Left);
  EXPECT_EQ(r.lib.library().LIB_SEL, 0);
  // The handlers are called directly, although their menu items are disabled: each must check for
  // a selection itself, and do so without a message.
  r.lib.insmatChosen();
  r.lib.delmatChosen();
  r.lib.cormatChosen();
  r.lib.moveupChosen();
  r.lib.movedownChosen();
  EXPECT_FALSE(r.confirm.visible);
  EXPECT_EQ(r.libraryBytes(), blockLibrary(3));
  EXPECT_TRUE(r.p.dialogs.boxes.empty());

  select(2);
  EXPECT_EQ(r.lib.library().LIB_SEL, 2);
  EXPECT_TRUE(c.LabP[2].border && c.LabZ[2].border && c.Labn[2].border);
  EXPECT_FALSE(c.LabP[1].border);
  for (const MenuItem* item : {&c.delmat, &c.insmat, &c.cormat, &c.moveup, &c.movedown})
    EXPECT_TRUE(item->enabled);
  // The last row has nothing below it to change places with, and the first nothing above, so one
  // move is disabled at each end.
  select(3);
  EXPECT_FALSE(c.LabP[2].border);
  EXPECT_FALSE(c.movedown.enabled);
  EXPECT_TRUE(c.moveup.enabled);
  select(1);
  EXPECT_FALSE(c.moveup.enabled);
}

TEST_F(Editing, InsertIsOfferedOnlyBelowTwentyFourMaterials) {
  for (int n : {23, 24}) {
    SCOPED_TRACE(n);
    // Each count gets a rig of its own, so the confirmation opened for 23 cannot be mistaken for
    // one opened for 24.
    test::LibraryRig fresh;
    fresh.library(blockLibrary(n));
    fresh.lib.show();
    fresh.lib.valuePressed(5, MouseButton::Left);
    EXPECT_EQ(fresh.c.insmat.enabled, n < 24);
    // Called for 24 as well, where the item is disabled: the handler has to hold the limit on its
    // own and leave the confirmation untouched.
    fresh.lib.insmatChosen();
    EXPECT_EQ(fresh.confirm.visible, n < 24);
    EXPECT_EQ(fresh.confirm.caption, n < 24 ? "НОВЫЙ МАТЕРИАЛ" : "");
  }
}

TEST_F(Editing, MovesExchangeWholeBlocks) {
  struct Case {
    int selected;
    bool up;
    std::vector<int> order;  // empty: nothing happens
    // The selection follows the moved material: m1 moved down ends in row 2, so 2 is selected.
    int selectedAfter;
  } cases[] = {
      {1, false, {2, 1, 3}, 2}, {2, true, {2, 1, 3}, 1}, {2, false, {1, 3, 2}, 3},
      {3, true, {1, 3, 2}, 2},  {1, true, {}, 1},        {3, false, {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.selected) + (c.up ? " up" : " down"));
    test::LibraryRig fresh;
    fresh.library(blockLibrary(3));
    fresh.lib.show();
    fresh.lib.valuePressed(c.selected, MouseButton::Left);
    // Taken after the load, which runs the pump too, so that only the move's own calls are
    // counted.
    const int pumpsBefore = fresh.pump.calls;
    c.up ? fresh.lib.moveupChosen() : fresh.lib.movedownChosen();
    EXPECT_TRUE(fresh.p.dialogs.boxes.empty());
    EXPECT_EQ(fresh.lib.library().LIB_SEL, c.selectedAfter);
    if (c.order.empty()) {
      EXPECT_EQ(fresh.libraryBytes(), blockLibrary(3));
      // A move past either end returns before the file is read, so no events run at all.
      EXPECT_EQ(fresh.pump.calls, pumpsBefore);
      continue;
    }
    std::string expected;
    // Blocks are compared whole, which shows that the fields between density and Z factor travel
    // with their material.
    for (int k : c.order) expected += materialBlock(k);
    EXPECT_EQ(fresh.libraryBytes(), expected);
    // The read step and the reload each let events run after every field.
    EXPECT_EQ(fresh.pump.calls - pumpsBefore, 2 * 3 * 34);
    for (std::size_t row = 1; row <= 3; ++row) {
      const int k = c.order[row - 1];
      EXPECT_EQ(fresh.c.Labn[row].text, "m" + std::to_string(k));
      EXPECT_EQ(fresh.p.state.LIB_DENSITY[row], static_cast<float>(k) + 0.5F);
      // The white mark stays on the former row.
      EXPECT_EQ(fresh.c.Labn[row].background, colours::kWhite);
    }
    EXPECT_TRUE(fresh.c.visible);
  }
}

TEST_F(Editing, AFileOfOtherFormsIsRewrittenQuotedAndReadsBackTheSame) {
  // Unquoted, several fields to a line, blanks and a Cyrillic name, in 34-field blocks.
  std::string bytes;
  // Each material still has 34 fields: name and density, 31 fillers for j 3 to 33, and the Z
  // factor. Odd fillers end a line and even ones do not, so line ends and blocks do not match.
  for (int k = 1; k <= 3; ++k) {
    bytes += k == 2 ? "_Кварц, 2.20 ," : "_m" + std::to_string(k) + "," + std::to_string(k) + ".5,";
    for (int j = 3; j <= 33; ++j) bytes += j % 2 ? "x,\r\n" : " 7 ,";
    bytes += "0." + std::to_string(k) + "\r\n";
  }
  // The library file is in code page 1251, so the UTF-8 name is replaced by its five single-byte
  // letters. Only this one name needs it.
  const auto cp1251 = [](std::string s) {
    const std::string from = "Кварц";
    const std::string to = "\xca\xe2\xe0\xf0\xf6";
    return s.replace(s.find(from), from.size(), to);
  };
  open(cp1251(bytes));
  const std::vector<std::string> before = names();
  const auto densities = r.p.state.LIB_DENSITY;
  const auto zfactors = r.p.state.LIB_ZFACTOR;
  select(1);
  // Down and up again restores the order but rewrites the file twice, so any difference in the
  // values read back comes from the new form of the file.
  r.lib.movedownChosen();
  r.lib.moveupChosen();
  EXPECT_TRUE(r.p.dialogs.boxes.empty()) << lastMessage();
  EXPECT_EQ(names(), before);
  EXPECT_EQ(r.p.state.LIB_DENSITY, densities);
  EXPECT_EQ(r.p.state.LIB_ZFACTOR, zfactors);
  EXPECT_EQ(r.c.LabP[2].text, "2.2");

  const std::string after = r.libraryBytes();
  std::istringstream lines(after);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    SCOPED_TRACE(count);
    // getline removes the "\n" but leaves the "\r", which the pattern therefore expects at the
    // end.
    EXPECT_TRUE(std::regex_match(line, std::regex("\"[^\"]*\"\r"))) << line;
  }
  // One field to a line: three materials of 34 fields make 102 lines.
  EXPECT_EQ(count, 3 * 34);
  // Each field as the reader takes it: blanks before it skipped, blanks after it kept.
  EXPECT_NE(after.find("\"_\xca\xe2\xe0\xf0\xf6\"\r\n\"2.20 \"\r\n"), std::string::npos);
  EXPECT_NE(after.find("\"7 \"\r\n"), std::string::npos);
}

TEST_F(Editing, AFileThatCannotBeRewrittenByBlocksStaysAsItWas) {
  // 24 blocks are 816 fields, and 200 more make 1016. The count is no multiple of 34 either, but
  // the message expected is the one about the 1000 fields.
  std::string over1000 = blockLibrary(24);
  for (int i = 0; i < 200; ++i) over1000 += "\"0\"\r\n";
  std::string quote = blockLibrary(2);
  // The field loses its outer quotes and gets one in the middle. As it is the fifth field of the
  // first material, the message has to name field 5.
  quote.replace(quote.find("\"f1.5\""), 6, "f1\"5");
  struct Case {
    const char* what;
    std::string bytes;
    const char* because;
  } cases[] = {
      {"fields after the last block", blockLibrary(3) + "\"9\"\r\n", "не по 34 поля"},
      {"three fields a material", "_a\r\n1\r\n2\r\n_b\r\n3\r\n4\r\n", "не по 34 поля"},
      {"a short first block", "_a\r\n1\r\n2\r\n" + materialBlock(2), "не по 34 поля"},
      {"more than the move buffer", over1000, "больше 1000 полей"},
      {"a quote inside a field", quote, "поле 5 файла библиотеки содержит кавычку"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::LibraryRig fresh;
    fresh.library(c.bytes);
    fresh.lib.show();
    // Loading accepts these files without a message; only the rewrite refuses them.
    ASSERT_TRUE(fresh.p.dialogs.boxes.empty());
    fresh.lib.valuePressed(1, MouseButton::Left);
    fresh.lib.movedownChosen();
    EXPECT_EQ(fresh.libraryBytes(), c.bytes);
    ASSERT_EQ(fresh.p.dialogs.boxes.size(), 1U);
    const auto& box = fresh.p.dialogs.boxes[0];
    EXPECT_EQ(box.title, "VZR40-2");
    EXPECT_EQ(box.text.rfind("Материал не перемещен: ", 0), 0U) << box.text;
    EXPECT_NE(box.text.find(c.because), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("Файл библиотеки оставлен без изменений."), std::string::npos);
    // Nothing was reloaded: the rows are those of the file.
    EXPECT_EQ(fresh.c.Labn[1].text, c.bytes.substr(0, 2) == "_a" ? "a" : "m1");
    EXPECT_TRUE(fresh.c.visible);
    // A refused move must give the commands back, not leave them disabled as they are while it
    // runs.
    EXPECT_TRUE(fresh.c.movedown.enabled);
  }
}

TEST_F(Editing, TrailingFieldsKeepTheLastMaterialsZFactorAndAreNotDropped) {
  // The extra field is read as the last material's Z factor, so row 3 shows 9 instead of 0.3.
  // Moving whole blocks could not carry it along, so the move is refused and the field stays in
  // the file.
  open(blockLibrary(3) + "\"9\"\r\n");
  // The reading rule gives the last value to the last material.
  EXPECT_EQ(r.c.LabZ[3].text, "9");
  select(3);
  r.lib.moveupChosen();
  EXPECT_EQ(r.libraryBytes(), blockLibrary(3) + "\"9\"\r\n");
  EXPECT_EQ(r.c.LabZ[3].text, "9");
}

TEST_F(Editing, AFileChangedOrGoneSinceTheLoadIsNotRewritten) {
  open(3);
  select(1);
  // The same three materials in another order: the number of materials and of fields matches the
  // load, so the change can only be noticed from the contents.
  const std::string reordered = materialBlock(2) + materialBlock(1) + materialBlock(3);
  r.library(reordered);
  r.lib.movedownChosen();
  EXPECT_EQ(r.libraryBytes(), reordered);
  EXPECT_NE(lastMessage().find("изменился после загрузки"), std::string::npos) << lastMessage();

  r.library(blockLibrary(4));
  r.lib.movedownChosen();
  EXPECT_EQ(r.libraryBytes(), blockLibrary(4));

  // With the file gone, the command must report it and not create a new one from what was loaded.
  std::filesystem::remove(r.libraryPath());
  r.lib.movedownChosen();
  EXPECT_FALSE(std::filesystem::exists(r.libraryPath()));
  EXPECT_NE(lastMessage().find("Не удается открыть файл"), std::string::npos) << lastMessage();
  // One box for each of the three attempts. The selection outlives a refusal, otherwise the later
  // attempts would do nothing.
  EXPECT_EQ(r.p.dialogs.boxes.size(), 3U);
  // The rows still show the first load, since a refused rewrite does not reload.
  EXPECT_EQ(names(), (std::vector<std::string>{"m1", "m2", "m3"}));
}

#ifndef _WIN32  // a size limit for this process is POSIX
TEST_F(Editing, AFailedWriteLeavesTheFileAndNoTemporary) {
  open(3);
  select(2);
  {
    // 100 bytes are far too few for 102 quoted fields, so the write must fail part way. The inner
    // block ends the limit's lifetime before the results are checked.
    const test::FileSizeLimit limit(100);
    r.lib.moveupChosen();
  }
  EXPECT_EQ(r.libraryBytes(), blockLibrary(3));
  EXPECT_NE(lastMessage().find("Ошибка записи файла"), std::string::npos) << lastMessage();
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(r.dir.path())) ++files;
  // The one file left is the library itself, so a partly written temporary would be counted here.
  EXPECT_EQ(files, 1);
  EXPECT_EQ(r.lib.library().LIB_SEL, 2);
  // busy has to be cleared on the failure path too, or later commands would stay blocked.
  EXPECT_FALSE(r.lib.library().busy);
}
#endif

TEST_F(Editing, EventsDuringTheReadStepCannotStartAnotherRewrite) {
  open(3);
  select(1);
  const int before = r.pump.calls;
  // Hooks a callback into the pump about ten calls after the move begins. The read step makes one
  // call for each of the 102 fields, so the callback runs while the move is still reading the
  // file.
  r.pump.at[before + 10] = [&] {
    EXPECT_FALSE(r.c.movedown.enabled);
    r.lib.movedownChosen();
    r.lib.moveupChosen();
    // A reload in the middle of a rewrite is turned away as well, and reports it by returning
    // false.
    EXPECT_FALSE(Form_Load(r.lib.context()));
    r.lib.cormatChosen();
    EXPECT_FALSE(r.confirm.visible);
    // A pick is still served: the library arrays are those of the last load.
    r.lib.namePressed(3, MouseButton::Left);
  };
  r.lib.movedownChosen();
  // Exactly one exchange took place: the nested moves did nothing, and the outer one finished in
  // spite of the pick.
  EXPECT_EQ(r.libraryBytes(), materialBlock(2) + materialBlock(1) + materialBlock(3));
  // The pick took m3, with its density 3.5, into layer 1 and hid the window; the reload at the end
  // of the move must not show it again.
  EXPECT_EQ(r.p.state.program.layer(1).MATERIAL, "m3");
  EXPECT_EQ(r.p.state.program.layer(1).DENSITY, 3.5F);
  EXPECT_FALSE(r.c.visible);
  EXPECT_TRUE(r.c.movedown.enabled);
}

TEST_F(Editing, InsertConfirmedAddsABlockBeforeTheSelectedMaterial) {
  open(3);
  select(2);
  r.lib.insmatChosen();
  type("Оксид", " 3.3", "0.5 ");
  r.lib.confirmationAccepted();
  EXPECT_TRUE(r.p.dialogs.boxes.empty()) << lastMessage();
  EXPECT_FALSE(r.confirm.visible);
  // The expected block holds the name in code page 1251, the density and Z factor without the
  // blanks typed round them, and 31 zeros between.
  std::string block = "\"_\xce\xea\xf1\xe8\xe4\"\r\n\"3.3\"\r\n";
  for (int j = 3; j <= 33; ++j) block += "\"0\"\r\n";
  block += "\"0.5\"\r\n";
  EXPECT_EQ(r.libraryBytes(), materialBlock(1) + block + materialBlock(2) + materialBlock(3));
  EXPECT_EQ(names(), (std::vector<std::string>{"m1", "Оксид", "m2", "m3"}));
  EXPECT_EQ(r.c.LabP[2].text, "3.3");
  EXPECT_EQ(r.c.LabZ[2].text, "0.5");
  // Position 2 is now the new material; the former m2 has moved to row 3.
  EXPECT_EQ(r.lib.library().LIB_SEL, 2);
  EXPECT_EQ(r.lib.library().LIB_COUNT, 4);
}

TEST_F(Editing, InsertUpToTwentyFour) {
  open(23);
  select(23);
  r.lib.insmatChosen();
  type("last", "1", "1");
  r.lib.confirmationAccepted();
  EXPECT_EQ(r.lib.library().LIB_COUNT, 24);
  // The new material takes row 23 and pushes m23 to row 24, the last one allowed; insert is then
  // disabled and its handler does nothing.
  EXPECT_EQ(r.c.Labn[23].text, "last");
  EXPECT_EQ(r.c.Labn[24].text, "m23");
  EXPECT_FALSE(r.c.insmat.enabled);
  r.lib.insmatChosen();
  EXPECT_FALSE(r.confirm.visible);
}

TEST_F(Editing, DeleteConfirmedRemovesTheBlock) {
  open(3);
  select(2);
  r.lib.delmatChosen();
  r.lib.confirmationAccepted();
  EXPECT_EQ(r.libraryBytes(), materialBlock(1) + materialBlock(3));
  EXPECT_EQ(names(), (std::vector<std::string>{"m1", "m3"}));
  // No neighbour is selected in place of the deleted material, so the commands that need a
  // selection are disabled until the next press.
  EXPECT_EQ(r.lib.library().LIB_SEL, 0);
  EXPECT_FALSE(r.c.delmat.enabled);
  EXPECT_FALSE(r.c.LabP[3].visible);
  EXPECT_FALSE(r.confirm.visible);
}

TEST_F(Editing, TheLastMaterialIsNotDeleted) {
  open(1);
  select(1);
  r.lib.delmatChosen();
  r.lib.confirmationAccepted();
  EXPECT_EQ(r.libraryBytes(), blockLibrary(1));
  EXPECT_EQ(lastMessage(),
            "Материал не удален: в библиотеке должен остаться хотя бы один материал.");
  // Unlike an entry that cannot be stored, this refusal closes the confirmation: there is nothing
  // the user could correct in it.
  EXPECT_FALSE(r.confirm.visible);
  EXPECT_EQ(names(), std::vector<std::string>{"m1"});
}

TEST_F(Editing, CorrectionConfirmedReplacesNameDensityAndZOnly) {
  open(3);
  select(3);
  r.lib.cormatChosen();
  type("m3x", "7", "0.9");
  r.lib.confirmationAccepted();
  std::string block = materialBlock(3);
  block.replace(block.find("\"_m3\""), 5, "\"_m3x\"");
  block.replace(block.find("\"3.5\""), 5, "\"7\"");
  // rfind takes the last match, which is the Z factor as the block's final field; the other 31
  // fields stay as materialBlock wrote them.
  block.replace(block.rfind("\"0.3\""), 5, "\"0.9\"");
  EXPECT_EQ(r.libraryBytes(), materialBlock(1) + materialBlock(2) + block);
  EXPECT_EQ(r.c.Labn[3].text, "m3x");
  EXPECT_EQ(r.p.state.LIB_DENSITY[3], 7.0F);
  EXPECT_EQ(r.p.state.LIB_ZFACTOR[3], 0.9F);
  EXPECT_EQ(r.lib.library().LIB_SEL, 3);
}

TEST_F(Editing, ACommaTypedIsADecimalPointAndTheFileGetsAPoint) {
  open(3);
  select(3);
  r.lib.cormatChosen();
  // " 7,25 " has to be stored as "7.25" and "0,9" as "0.9"; the load that follows then reads back
  // 7.25 and 0.9.
  type("m3", " 7,25 ", "0,9");
  r.lib.confirmationAccepted();
  std::string block = materialBlock(3);
  block.replace(block.find("\"3.5\""), 5, "\"7.25\"");
  block.replace(block.rfind("\"0.3\""), 5, "\"0.9\"");
  EXPECT_EQ(r.libraryBytes(), materialBlock(1) + materialBlock(2) + block);
  EXPECT_EQ(r.p.state.LIB_DENSITY[3], 7.25F);
  EXPECT_EQ(r.p.state.LIB_ZFACTOR[3], 0.9F);
  EXPECT_TRUE(r.p.dialogs.boxes.empty());
}

TEST_F(Editing, DeclinedOrClosedChangesNothing) {
  open(3);
  select(2);
  for (auto command : {&MaterialLibraryWindow::insmatChosen, &MaterialLibraryWindow::delmatChosen,
                       &MaterialLibraryWindow::cormatChosen}) {
    (r.lib.*command)();
    // Something valid is typed before declining, so the accept that follows would change the file
    // if the edit were still pending.
    type("x", "1", "1");
    r.lib.confirmationDeclined();
    EXPECT_FALSE(r.confirm.visible);
    r.lib.confirmationAccepted();  // nothing is pending any more
  }
  EXPECT_EQ(r.libraryBytes(), blockLibrary(3));
  EXPECT_EQ(r.lib.library().LIB_COUNT, 3);
  EXPECT_TRUE(r.p.dialogs.boxes.empty());
}

TEST_F(Editing, TypedValuesThatCannotBeStoredKeepTheWindowOpen) {
  // Each row has one entry that cannot be stored. "2,2," and "2,2.1" have two decimal marks, "1e"
  // lacks its exponent, and "1e39" is a number but beyond the range of a float, about 3.4e38.
  struct Case {
    const char* name;
    const char* density;
    const char* z;
    const char* message;
  } cases[] = {
      {"", "1", "1", "Введите название материала"},
      {"  ", "1", "1", "Введите название материала"},
      {"a\"b", "1", "1", "Название материала не может содержать кавычки"},
      {"a\nb", "1", "1", "Название материала должно быть одной строкой"},
      {"SiO₂", "1", "1",
       "В названии материала есть знаки, которых нет в кодировке файла библиотеки"},
      {"a", "", "1", "Плотность должна быть положительным числом (например, 2,2 или 2.2)"},
      {"a", "abc", "1", "Плотность должна быть положительным числом (например, 2,2 или 2.2)"},
      {"a", "2,2,", "1", "Плотность должна быть положительным числом (например, 2,2 или 2.2)"},
      {"a", "2,2.1", "1", "Плотность должна быть положительным числом (например, 2,2 или 2.2)"},
      {"a", "-1", "1", "Плотность должна быть положительным числом (например, 2,2 или 2.2)"},
      {"a", "0", "1", "Плотность должна быть положительным числом (например, 2,2 или 2.2)"},
      {"a", "1e39", "1", "Плотность должна быть положительным числом (например, 2,2 или 2.2)"},
      {"a", "2.2", "", "Z фактор должен быть положительным числом (например, 0,8 или 0.8)"},
      {"a", "2.2", "1e", "Z фактор должен быть положительным числом (например, 0,8 или 0.8)"},
  };
  open(3);
  select(1);
  // Delete is left out because it has no entry to check.
  for (auto command :
       {&MaterialLibraryWindow::insmatChosen, &MaterialLibraryWindow::cormatChosen}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " / " + c.density + " / " + c.z);
      (r.lib.*command)();
      type(c.name, c.density, c.z);
      // Cleared so that the message compared below can only come from this case's accept.
      r.p.dialogs.boxes.clear();
      r.lib.confirmationAccepted();
      EXPECT_EQ(lastMessage(), c.message);
      // The confirmation stays open so that the entry can be corrected. The next case then chooses
      // the command again while it is still open, which must work as well.
      EXPECT_TRUE(r.confirm.visible);
      EXPECT_EQ(r.libraryBytes(), blockLibrary(3));
    }
  }
}

}  // namespace
}  // namespace vzr
