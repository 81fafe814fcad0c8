#include "library/library_blocks.h"

#include "base/number_text.h"
#include "io/field_reader.h"
#include "io/field_writer.h"

namespace vzr {
namespace {

bool isNameField(const std::string& field) {
  return !field.empty() && field.front() == '_';
}

Failure notInBlocks() {
  static_assert(kFieldsPerMaterial == 34, "the message names the block size");
  return Failure{0, "материалы файла библиотеки занимают не по 34 поля"};
}

}  // namespace

Result<std::vector<std::string>> readFieldsAsText(std::string_view bytes,
                                                  const std::function<void()>& afterField) {
  FieldReader reader(bytes);
  std::vector<std::string> fields;
  while (!reader.atEnd()) {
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
    if (isNameField(fields[i]) != (i % kFieldsPerMaterial == 0)) return notInBlocks();
  }
  if (fields.size() % kFieldsPerMaterial != 0) return notInBlocks();
  std::vector<MaterialBlock> blocks;
  for (std::size_t b = 0; b < fields.size(); b += kFieldsPerMaterial)
    blocks.emplace_back(fields.begin() + static_cast<std::ptrdiff_t>(b),
                        fields.begin() + static_cast<std::ptrdiff_t>(b + kFieldsPerMaterial));
  return blocks;
}

std::string blocksFileBytes(const std::vector<MaterialBlock>& blocks) {
  FieldWriter writer;
  for (const MaterialBlock& block : blocks)
    for (const std::string& field : block) writer.text(field);
  return writer.bytes();
}

MaterialBlock newMaterialBlock(std::string_view name, float density, float zfactor) {
  MaterialBlock block(kFieldsPerMaterial, "0");
  block.front() = "_" + std::string(name);
  block[1] = singleText(density);
  block.back() = singleText(zfactor);
  return block;
}

std::string blockName(const MaterialBlock& block) {
  return block.empty() || block.front().empty() ? std::string() : block.front().substr(1);
}

}  // namespace vzr
