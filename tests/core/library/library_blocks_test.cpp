/*
 * Checks insert, delete and correct on a library held as a list of blocks of 34 text fields, with
 * no window or file involved. Small helpers build the library before an edit and the one expected
 * after it. Each case then goes through editRefusal, which is given only the material names, and
 * editBlocks, which is given the whole blocks. The two must agree on whether the edit is allowed
 * and, if it is not, on the kind of refusal and its message.
 */
#include "library/library_blocks.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "window/library_context.h"

namespace vzr {
namespace {

// Material k of a library: "_m<k>", density "<k>.5", "f<k>.<j>" in its
// fields 3..33 and Z factor "0.<k>".
MaterialBlock block(int k) {
  // The vector index is the field number less one: for k 2, b[0] is "_m2", b[1] "2.5", b[2] "f2.3"
  // and b[33] "0.2". The filler texts differ by material and by field, so a misplaced field fails
  // the comparison.
  const std::string n = std::to_string(k);
  MaterialBlock b{"_m" + n, n + ".5"};
  for (int j = 3; j <= 33; ++j) b.push_back("f" + n + "." + std::to_string(j));
  b.push_back("0." + n);
  return b;
}

// Materials `from`..`to` in order.
std::vector<MaterialBlock> blocks(int from, int to) {
  std::vector<MaterialBlock> out;
  for (int k = from; k <= to; ++k) out.push_back(block(k));
  return out;
}

std::vector<MaterialBlock> joined(std::initializer_list<std::vector<MaterialBlock>> parts) {
  std::vector<MaterialBlock> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A new material's block: "0" in each field between its density and Z factor.
MaterialBlock fresh(const std::string& name, const std::string& density, const std::string& z) {
  MaterialBlock b{"_" + name, density};
  // Two fields are there already, so this adds 31 zeros as fields 3 to 33; the Z factor then
  // becomes the 34th.
  b.resize(33, "0");
  b.push_back(z);
  return b;
}

MaterialBlock corrected(int k, const std::string& name, const std::string& density,
                        const std::string& z) {
  // Starting from the old block makes the expected result keep fields 3 to 33 as they were.
  MaterialBlock b = block(k);
  b[0] = "_" + name;
  b[1] = density;
  b[33] = z;
  return b;
}

// The names of materials 1..count, as the rows show them.
std::vector<std::string> names(int count) {
  // The underscore belongs to the name field of a block; the rows and PendingEdit carry the bare
  // name.
  std::vector<std::string> out;
  for (int k = 1; k <= count; ++k) out.push_back("m" + std::to_string(k));
  return out;
}

TEST(LibraryEdit, MadeOnTheBlocks) {
  struct Case {
    const char* what;
    int count;  // the library: materials 1..count
    LibraryEdit kind;
    int position;
    const char* name;  // as the prompt showed it
    MaterialEntry entry;
    // Typed numbers are expected in cleaned form: blanks round them go, a decimal comma becomes a
    // point and the text is shortened, so "1e-1" is stored as "0.1" and "2.20" as "2.2".
    std::vector<MaterialBlock> after;
    // The position of the new or corrected material, or 0 after a delete, which leaves nothing
    // selected.
    int selection;
  } cases[] = {
      {"insert before the second",
       3,
       LibraryEdit::Insert,
       2,
       "m2",
       {"Оксид", " 3.3", "0.5 "},
       joined({blocks(1, 1), {fresh("Оксид", "3.3", "0.5")}, blocks(2, 3)}),
       2},
      {"insert before the only one",
       1,
       LibraryEdit::Insert,
       1,
       "m1",
       {"a", "1", "1"},
       joined({{fresh("a", "1", "1")}, blocks(1, 1)}),
       1},
      {"the 24th by an insert",
       23,
       LibraryEdit::Insert,
       23,
       "m23",
       {"last", "2,25", "1e-1"},
       joined({blocks(1, 22), {fresh("last", "2.25", "0.1")}, blocks(23, 23)}),
       23},
      {"delete", 3, LibraryEdit::Delete, 2, "m2", {}, joined({blocks(1, 1), blocks(3, 3)}), 0},
      {"delete takes no entry",
       3,
       LibraryEdit::Delete,
       3,
       "m3",
       {"\"", "abc", ""},
       blocks(1, 2),
       0},
      {"correct: name, density and Z factor only",
       3,
       LibraryEdit::Correct,
       3,
       "m3",
       {"m3x", "7", "0,9"},
       joined({blocks(1, 2), {corrected(3, "m3x", "7", "0.9")}}),
       3},
      {"correct: the values as single texts",
       2,
       LibraryEdit::Correct,
       1,
       "m1",
       {"m1", " 7,25 ", "2.20"},
       joined({{corrected(1, "m1", "7.25", "2.2")}, blocks(2, 2)}),
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PendingEdit edit{c.kind, c.position, c.name};
    const auto refusal = editRefusal(names(c.count), edit, c.entry);
    EXPECT_FALSE(refusal) << refusal->message;
    const auto edited = editBlocks(blocks(1, c.count), edit, c.entry);
    // This has to stop the test on a failure, because the lines below read through edited.
    ASSERT_TRUE(edited) << edited.failure().message;
    EXPECT_EQ(edited->blocks, c.after);
    EXPECT_EQ(edited->selection, c.selection);
  }
}

TEST(LibraryEdit, RefusedWithItsMessage) {
  const MaterialEntry fine{"a", "1", "1"};
  struct Case {
    const char* what;
    int count;
    LibraryEdit kind;
    int position;
    const char* name;
    MaterialEntry entry;
    // kEntryRefused is for typed texts that cannot be stored, kEditRefused for an edit that does
    // not fit the library. The name at the position is compared before the entry is read, but the
    // limit of 24 comes after it: on a full library a blank name reports the name, while a good
    // entry gives kEditRefused.
    int refused;  // the failure's kind
    const char* message;
  } cases[] = {
      {"nothing pending", 3, LibraryEdit::None, 0, "", fine, kEditRefused, ""},
      {"position 0", 3, LibraryEdit::Delete, 0, "", fine, kEditRefused, ""},
      {"past the last", 3, LibraryEdit::Correct, 4, "m4", fine, kEditRefused, ""},
      {"another name there, the entry not read",
       3,
       LibraryEdit::Correct,
       2,
       "m1",
       {"", "", ""},
       kEditRefused,
       ""},
      {"insert into 24", 24, LibraryEdit::Insert, 5, "m5", fine, kEditRefused, ""},
      {"insert into 24, the entry first",
       24,
       LibraryEdit::Insert,
       5,
       "m5",
       {" ", "1", "1"},
       kEntryRefused,
       "Введите название материала"},
      {"delete the last one", 1, LibraryEdit::Delete, 1, "m1", fine, kEditRefused,
       "Материал не удален: в библиотеке должен остаться хотя бы один материал."},
      {"a quote in the name",
       3,
       LibraryEdit::Correct,
       2,
       "m2",
       {"a\"b", "1", "1"},
       kEntryRefused,
       "Название материала не может содержать кавычки"},
      {"a name the code page lacks",
       3,
       LibraryEdit::Insert,
       2,
       "m2",
       {"SiO₂", "1", "1"},
       kEntryRefused,
       "В названии материала есть знаки, которых нет в кодировке файла библиотеки"},
      {"two decimal marks",
       3,
       LibraryEdit::Insert,
       2,
       "m2",
       {"a", "2,2.1", "1"},
       kEntryRefused,
       "Плотность должна быть положительным числом (например, 2,2 или 2.2)"},
      {"a Z factor of 0",
       3,
       LibraryEdit::Correct,
       1,
       "m1",
       {"a", "2.2", "0"},
       kEntryRefused,
       "Z фактор должен быть положительным числом (например, 0,8 или 0.8)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PendingEdit edit{c.kind, c.position, c.name};
    const auto refusal = editRefusal(names(c.count), edit, c.entry);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->kind, c.refused);
    EXPECT_EQ(refusal->message, c.message);
    // editBlocks has to refuse by itself, with the same kind and message, and not rely on the
    // caller having asked editRefusal.
    const auto edited = editBlocks(blocks(1, c.count), edit, c.entry);
    ASSERT_FALSE(edited);
    EXPECT_EQ(edited.failure().kind, c.refused);
    EXPECT_EQ(edited.failure().message, c.message);
  }
}

}  // namespace
}  // namespace vzr
