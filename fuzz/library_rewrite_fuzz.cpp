// Arbitrary bytes as the material library file, rewritten the way the menu
// items of the library window do it: the library loaded by the first show,
// a material selected, then a move up or down, or an insert, a delete or a
// correction confirmed with typed values, with one operator action the input
// schedules while the file is read field by field. Input: the command, the
// row selected, the call, kind and row of the action, for an insert or a
// correction the three typed texts (each a length byte and its bytes), then
// the file.
// Checks, first on the file's fields alone: at most 1000 fields are taken, no
// value is a non-number, and blocks that are accepted are written as bytes
// that read back as the same fields and blocks. Then on the command: the file
// is either left byte for byte as it was, or it is exactly the library with
// the command applied and the rows show it; a rewrite refused for a reason
// the operator could not see is told in a box. A load is whole unless it
// gives the failed load's box: a library with materials beyond the single
// range loads, telling them, and is rewritten like any other.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/library_blocks.h"
#include "library_fuzz_rig.h"

using vzr::fuzz::check;

namespace {

enum Command { kMoveUp, kMoveDown, kInsert, kDelete, kCorrect, kCommands };

// The file's blocks, when a rewrite may take it at all.
std::optional<std::vector<vzr::MaterialBlock>> blocksOf(std::string_view bytes) {
  const auto fields = vzr::readFieldsAsText(bytes, {});
  if (!fields) return std::nullopt;
  check(fields->size() <= static_cast<std::size_t>(vzr::kMoveBufferEntries), "too many fields");
  for (const std::string& f : *fields)
    check(!std::isnan(vzr::libraryValue(f, vzr::DecimalMark::Point)),
          "a field whose value is not a number");
  auto blocks = vzr::splitIntoBlocks(*fields);
  if (!blocks) return std::nullopt;
  const std::string written = vzr::blocksFileBytes(*blocks);
  const auto again = vzr::readFieldsAsText(written, {});
  check(again && *again == *fields, "written blocks read back as other fields");
  const auto blocksAgain = vzr::splitIntoBlocks(*again);
  check(blocksAgain && *blocksAgain == *blocks, "written blocks read back as other blocks");
  return std::move(blocks).value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vzr::fuzz::Script script(data, size);
  const auto command = static_cast<Command>(script.byte() % kCommands);
  const int row = script.byte() % 26;
  const std::uint8_t call = script.byte();
  const std::uint8_t what = script.byte();
  const std::uint8_t actionRow = script.byte();
  std::string typed[3];
  if (command == kInsert || command == kCorrect)
    for (std::string& t : typed) t = script.text();
  const std::string old(script.rest());
  const auto oldBlocks = blocksOf(old);

  vzr::fuzz::LibraryRig rig;
  const std::string path = rig.putLibrary(old);
  rig.main.layerMenuChosen(vzr::LayerMenuItem::inslayer);
  const auto& boxes = rig.p.fakes.dialogs.boxes;
  const std::size_t boxesAfterLoad = boxes.size();
  // A whole load may still name materials beyond the single range.
  const bool loaded = std::none_of(boxes.begin(), boxes.end(),
                                   [](const auto& b) { return b.text == vzr::kLibraryLoadFailed; });
  if (loaded) rig.checkRangeBoxOnly(0);
  rig.schedule(call, what, actionRow);

  vzr::MaterialLibraryWindow& lib = rig.lib;
  const vzr::LibraryState& st = lib.library();
  lib.valuePressed(row, vzr::MouseButton::Left);
  const int p = st.LIB_SEL;
  const int count = st.LIB_COUNT;
  switch (command) {
    case kMoveUp:
      lib.moveupChosen();
      break;
    case kMoveDown:
      lib.movedownChosen();
      break;
    case kInsert:
      lib.insmatChosen();
      break;
    case kDelete:
      lib.delmatChosen();
      break;
    case kCorrect:
      lib.cormatChosen();
      break;
    case kCommands:
      break;
  }
  if (lib.confirmation().visible) {
    if (command == kInsert || command == kCorrect) {
      lib.confirmationTyped(vzr::ConfirmationBox::Name, typed[0]);
      lib.confirmationTyped(vzr::ConfirmationBox::Density, typed[1]);
      lib.confirmationTyped(vzr::ConfirmationBox::Zfactor, typed[2]);
    }
    lib.confirmationAccepted();
  }
  rig.checkRows();

  const std::string now = vzr::fuzz::fileBytes(path);
  const bool move = command == kMoveUp || command == kMoveDown;
  const bool movable = command == kMoveUp ? p >= 2 && p <= count : p >= 1 && p < count;
  if (now == old) {
    // A move that would have changed the file and did not was told why.
    if (move && loaded && movable && oldBlocks) {
      std::vector<vzr::MaterialBlock> moved = *oldBlocks;
      const auto upper = static_cast<std::size_t>(command == kMoveUp ? p - 2 : p - 1);
      if (upper + 1 < moved.size()) std::swap(moved[upper], moved[upper + 1]);
      check(vzr::blocksFileBytes(moved) == old || !rig.boxesSince(boxesAfterLoad).empty(),
            "a move that was not made was not told");
    }
    return 0;
  }

  // The file was rewritten: by the command, on the library as it was loaded.
  check(loaded && oldBlocks && p >= 1 && p <= count, "a rewrite without a selected material");
  // The library is loaded again: only what that load tells.
  rig.checkRangeBoxOnly(boxesAfterLoad);
  const auto newBlocks = blocksOf(now);
  check(newBlocks.has_value(), "the rewritten file is not in blocks");
  const std::vector<vzr::MaterialBlock>& was = *oldBlocks;
  const std::vector<vzr::MaterialBlock>& is = *newBlocks;
  const auto at = static_cast<std::size_t>(p - 1);
  std::vector<vzr::MaterialBlock> expected = was;
  switch (command) {
    case kMoveUp:
    case kMoveDown: {
      check(movable, "a move without a neighbour");
      const std::size_t upper = command == kMoveUp ? at - 1 : at;
      std::swap(expected[upper], expected[upper + 1]);
      check(is == expected, "the move rewrote other blocks");
      break;
    }
    case kInsert:
      check(is.size() == was.size() + 1 && count < vzr::kLibraryRows, "an insert beyond the rows");
      check(is[at].front() == "_" + typed[0], "the inserted name");
      expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), is[at]);
      check(is == expected, "the insert changed other blocks");
      break;
    case kDelete:
      check(was.size() >= 2, "the last material was deleted");
      expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
      check(is == expected, "the delete changed other blocks");
      break;
    case kCorrect:
      check(is.size() == was.size() && is[at].front() == "_" + typed[0], "the corrected name");
      expected[at].front() = is[at].front();
      expected[at][1] = is[at][1];
      expected[at].back() = is[at].back();
      check(is == expected, "the correction changed other fields");
      break;
    case kCommands:
      break;
  }
  // The rows show the rewritten library.
  check(st.LIB_COUNT == static_cast<int>(is.size()), "the rows show another count");
  for (std::size_t b = 0; b < is.size(); ++b)
    check(st.LIB_NAME[b + 1] == vzr::blockName(is[b]), "a row shows another material");
  return 0;
}
