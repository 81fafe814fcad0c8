#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vzr {

/// Files larger than this are refused rather than read into memory: no data
/// file of the program comes near it.
inline constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

/// The whole content of a regular file. CannotOpen failure, with the path and
/// the platform's reason, when it is missing, unreadable, not a regular file
/// (a folder, a device) or larger than kMaxFileBytes.
Result<std::string> readFileBytes(const std::string& path);

/// The first bytes of a file, for a reader that needs only the beginning.
struct FileHead {
  std::string bytes;
  bool whole = false;  ///< the bytes are the whole file
};

/// At most `maxBytes` bytes from the start of a regular file, whatever its
/// size. CannotOpen failure as for readFileBytes, but never for the size.
Result<FileHead> readFileHead(const std::string& path, std::size_t maxBytes);

/// Replaces the file at `path` with `bytes`: writes a temporary file in the
/// same folder, flushes it to the disk and renames it over the target. On any
/// failure (WriteFailure, with the path and the platform's reason) the
/// temporary is removed and the target keeps its former content, or stays
/// absent.
Status writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace vzr
