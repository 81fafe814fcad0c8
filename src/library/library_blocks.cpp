/*
 * Turns the bytes of a library file into text fields, groups them into one block per material,
 * applies a single insert, replacement or delete, and turns the blocks back into bytes. Data runs
 * through readFieldsAsText, splitIntoBlocks, editBlocks and blocksFileBytes in that order. In a
 * block the first field is the name behind an underscore, the second the density and the last the
 * Z factor. editRefusal and editBlocks both decide through checkEdit, so a refusal found
 * beforehand is the one the edit itself would give for the same names.
 */
#include "library/library_blocks.h"

#include <limits>
#include <utility>

#include "base/number_reading.h"
#include "base/number_text.h"
#include "io/cp1251.h"
#include "io/field_reader.h"
#include "io/field_writer.h"
#include "library/library_file.h"
#include "window/library_context.h"

namespace vzr {
namespace {

bool isNameField(const std::string& field) {
  return !field.empty() && field.front() == '_';
}

Failure notInBlocks() {
  static_assert(kFieldsPerMaterial == 34, "the message names the block size");
  return Failure{0, "материалы файла библиотеки занимают не по 34 поля"};
}

// The entry's values, as a block holds them.
struct MaterialValues {
  float density = 0.0F;
  float zfactor = 0.0F;
};

// The checks run in order and the first that fails is reported, so a bad name hides a bad density.
Result<MaterialValues> readEntry(const MaterialEntry& e) {
  if (e.name.find_first_not_of(" \t") == std::string::npos)
    return Failure{kEntryRefused, "Введите название материала"};
  // splitIntoBlocks refuses any field with a quote, so such a name would make the whole file
  // unreadable to it.
  if (e.name.find('"') != std::string::npos)
    return Failure{kEntryRefused, "Название материала не может содержать кавычки"};
  if (e.name.find_first_of("\r\n") != std::string::npos)
    return Failure{kEntryRefused, "Название материала должно быть одной строкой"};
  if (utf8ToCp1251(e.name).replaced != 0)
    return Failure{kEntryRefused,
                   "В названии материала есть знаки, которых нет в кодировке файла библиотеки"};
  const auto positive = [](const std::string& text, float& out) {
    // One number and nothing else, its value as the library reads its own.
    if (!wholeNumber(text, kTypedNumber)) return false;
    out = libraryValue(text, DecimalMark::PointOrComma);
    // The bounds also turn away NaN, infinity and a number so small that it became 0 as a float.
    return out > 0.0F && out <= std::numeric_limits<float>::max();
  };
  MaterialValues v;
  if (!positive(e.density, v.density))
    return Failure{kEntryRefused,
                   "Плотность должна быть положительным числом (например, 2,2 или 2.2)"};
  if (!positive(e.zfactor, v.zfactor))
    return Failure{kEntryRefused,
                   "Z фактор должен быть положительным числом (например, 0,8 или 0.8)"};
  return v;
}

// The values of the entry that `edit` stores (none for a delete), or why it
// is refused; see editRefusal.
Result<MaterialValues> checkEdit(std::span<const std::string> names, const PendingEdit& edit,
                                 const MaterialEntry& entry) {
  const auto count = static_cast<int>(names.size());
  // Positions count from 1: with three names, position 3 looks at names[2]. The range is tested
  // first, so the index is valid, and the name must still match, which refuses an edit made
  // against a list that has since changed.
  const bool named = edit.position >= 1 && edit.position <= count &&
                     names[static_cast<std::size_t>(edit.position - 1)] == edit.name;
  if (edit.kind == LibraryEdit::None || !named) return Failure{kEditRefused, {}};
  if (edit.kind == LibraryEdit::Delete) {
    if (count <= 1)
      return Failure{kEditRefused,
                     "Материал не удален: в библиотеке должен остаться хотя бы один материал."};
    return MaterialValues{};
  }
  // The entry is checked before the room for it, so a faulty entry is reported even when the
  // library is full. Only an insert needs a free row; a replacement works at kLibraryRows too.
  auto values = readEntry(entry);
  if (values && edit.kind == LibraryEdit::Insert && count >= kLibraryRows)
    return Failure{kEditRefused, {}};
  return values;
}

}  // namespace

Result<std::vector<std::string>> readFieldsAsText(std::string_view bytes,
                                                  const std::function<void()>& afterField) {
  FieldReader reader(bytes);
  std::vector<std::string> fields;
  while (!reader.atEnd()) {
    // Tested before the next field is read: exactly kMoveBufferEntries fields pass, one more
    // fails.
    if (fields.size() == kMoveBufferEntries)
      return Failure{0, "в файле библиотеки больше " + integerText(kMoveBufferEntries) + " полей"};
    auto field = reader.readText();
    if (!field) return field.failure();
    fields.push_back(std::move(field).value());
    if (afterField) afterField();
  }
  return fields;
}

Result<std::vector<MaterialBlock>> splitIntoBlocks(const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string number = integerText(static_cast<std::int64_t>(i + 1));
    if (fields[i].empty()) return Failure{0, "поле " + number + " файла библиотеки пустое"};
    if (fields[i].find('"') != std::string::npos)
      return Failure{0, "поле " + number + " файла библиотеки содержит кавычку"};
    // Name fields must stand at indexes 0, 34, 68 and so on, and nowhere else; an underscore at
    // the start of a field at index 5 refuses the file.
    if (isNameField(fields[i]) != (i % kFieldsPerMaterial == 0)) return notInBlocks();
  }
  // Catches a cut-off last block, which the loop lets through: 70 fields have names at 0, 34 and
  // 68, but 2 are left over.
  if (fields.size() % kFieldsPerMaterial != 0) return notInBlocks();
  std::vector<MaterialBlock> blocks;
  for (std::size_t b = 0; b < fields.size(); b += kFieldsPerMaterial)
    blocks.emplace_back(fields.begin() + static_cast<std::ptrdiff_t>(b),
                        fields.begin() + static_cast<std::ptrdiff_t>(b + kFieldsPerMaterial));
  return blocks;
}

// Block borders are not written; splitIntoBlocks finds them again from the field count and the
// underscores.
std::string blocksFileBytes(const std::vector<MaterialBlock>& blocks) {
  FieldWriter writer;
  for (const MaterialBlock& block : blocks)
    for (const std::string& field : block) writer.text(field);
  return writer.bytes();
}

// Fields other than the name, density and Z factor stay "0".
MaterialBlock newMaterialBlock(std::string_view name, float density, float zfactor) {
  MaterialBlock block(kFieldsPerMaterial, "0");
  block.front() = "_" + std::string(name);
  block[1] = singleText(density);
  block.back() = singleText(zfactor);
  return block;
}

// Drops the first character without looking at it. The empty test comes first because substr(1)
// throws on an empty string.
std::string blockName(const MaterialBlock& block) {
  return block.empty() || block.front().empty() ? std::string() : block.front().substr(1);
}

std::optional<Failure> editRefusal(std::span<const std::string> names, const PendingEdit& edit,
                                   const MaterialEntry& entry) {
  if (auto checked = checkEdit(names, edit, entry); !checked) return checked.failure();
  return std::nullopt;
}

Result<EditedBlocks> editBlocks(std::vector<MaterialBlock> blocks, const PendingEdit& edit,
                                const MaterialEntry& entry) {
  std::vector<std::string> names;
  names.reserve(blocks.size());
  for (const MaterialBlock& block : blocks) names.push_back(blockName(block));
  // Nothing in `blocks` is touched until the edit has passed; this also proves that the position
  // below names an existing block.
  const auto values = checkEdit(names, edit, entry);
  if (!values) return values.failure();

  const auto at = blocks.begin() + (edit.position - 1);
  if (edit.kind == LibraryEdit::Delete) {
    blocks.erase(at);
    // Position 0 stands for no material, as the edited one is gone.
    return EditedBlocks{std::move(blocks), 0};
  }
  MaterialBlock fresh = newMaterialBlock(entry.name, values->density, values->zfactor);
  if (edit.kind == LibraryEdit::Insert) {
    // The new block goes before the named one: at position 2, A, B, C becomes A, new, B, C, and
    // the returned position 2 is that of the new block.
    blocks.insert(at, std::move(fresh));
  } else {
    // Only these three fields change, so the material keeps its other 31 values, which a whole new
    // block would reset to "0".
    at->front() = std::move(fresh.front());
    (*at)[1] = std::move(fresh[1]);
    at->back() = std::move(fresh.back());
  }
  return EditedBlocks{std::move(blocks), edit.position};
}

}  // namespace vzr
