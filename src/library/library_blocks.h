#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vzr {

struct PendingEdit;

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

/// What the operator typed into the boxes of the confirmation window.
struct MaterialEntry {
  std::string name;
  std::string density;
  std::string zfactor;
};

/// The blocks after an edit, and the material to select in them (0: none).
struct EditedBlocks {
  std::vector<MaterialBlock> blocks;
  int selection = 0;
};

/// Kinds of a refused edit (Failure::kind).
/// A box of the entry holds what a block cannot: the confirmation window
/// stays open for the operator to put it right.
inline constexpr int kEntryRefused = 1;
/// The command is dropped and the confirmation window closes; the message,
/// when there is one, tells the operator why.
inline constexpr int kEditRefused = 2;

/// Why `edit` cannot be made with `entry` in a library whose materials are
/// named `names` (in file order), if it cannot, checked in this order: the
/// edit must name a material by its position and the name it had (else it is
/// refused without a message); an insert or a correction needs an entry with
/// a name without double quotes, line breaks or characters the file's code
/// page lacks, and a density and a Z factor that are positive numbers ("," a
/// decimal point as "." is); an insert needs room below kLibraryRows
/// materials (refused without a message); a delete leaves one material at least.
std::optional<Failure> editRefusal(std::span<const std::string> names, const PendingEdit& edit,
                                   const MaterialEntry& entry);

/// `edit` made on `blocks` with the operator's `entry`, unless editRefusal
/// refuses it over the blocks' names: an insert puts a new block before the
/// edited material and selects it, a delete removes that material's block
/// and selects none, a correction replaces its name, density and Z factor,
/// keeps its other fields and keeps it selected.
Result<EditedBlocks> editBlocks(std::vector<MaterialBlock> blocks, const PendingEdit& edit,
                                const MaterialEntry& entry);

}  // namespace vzr
