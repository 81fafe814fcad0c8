// Reads arbitrary bytes as a material library file the way a move or an edit
// does: every field as text, then the 34-field blocks. Whenever the blocks are
// accepted, the file the program would write must read back as the same
// fields and the same blocks; every field's value must be a number or an
// infinity, never a non-number.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library/library_blocks.h"
#include "library/library_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto fields = vzr::readFieldsAsText(bytes, {});
  if (!fields) return 0;
  if (fields->size() > vzr::kMoveBufferEntries) std::abort();
  for (const std::string& f : *fields)
    if (std::isnan(vzr::libraryValue(f))) std::abort();
  const auto blocks = vzr::splitIntoBlocks(*fields);
  if (!blocks) return 0;
  const std::string written = vzr::blocksFileBytes(*blocks);
  const auto again = vzr::readFieldsAsText(written, {});
  if (!again || *again != *fields) std::abort();
  const auto blocksAgain = vzr::splitIntoBlocks(*again);
  if (!blocksAgain || *blocksAgain != *blocks) std::abort();
  return 0;
}
