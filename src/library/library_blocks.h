#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vzr {

/// Fields of one material in a library file that the program rewrites: its
/// name field ("_" and the name) first, its density second, its Z factor last.
inline constexpr int kFieldsPerMaterial = 34;
/// Fields a library file may hold for the program to rewrite it (the move buffer).
inline constexpr int kMoveBufferEntries = 1000;

/// One material's fields as text, exactly kFieldsPerMaterial of them.
using MaterialBlock = std::vector<std::string>;

/// Every field of a library file as text (Windows-1251 read as UTF-8), in
/// file order, with `afterField` run after each one. Fails, with the
/// operator's words, when the file holds more than kMoveBufferEntries fields.
Result<std::vector<std::string>> readFieldsAsText(std::string_view bytes,
                                                  const std::function<void()>& afterField);

/// The fields as consecutive blocks of 34, one per material in file order.
/// Fails, with the operator's words, unless every block begins with a name
/// field and holds no other, the fields fill whole blocks, none is empty (the
/// load would stop there) and none holds a double quote (a quoted rewrite
/// would cut it).
Result<std::vector<MaterialBlock>> splitIntoBlocks(const std::vector<std::string>& fields);

/// The content of a library file made of `blocks`: every field as a quoted
/// text on a line of its own, CR LF after each.
std::string blocksFileBytes(const std::vector<MaterialBlock>& blocks);

/// The block of a new material: its name field, the density and the Z factor
/// as single texts, and "0" in each of the fields between them.
MaterialBlock newMaterialBlock(std::string_view name, float density, float zfactor);

/// The name a block's name field gives (without its "_").
std::string blockName(const MaterialBlock& block);

}  // namespace vzr
