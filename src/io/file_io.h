#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "io/file_handle.h"

namespace vzr {

/// `name` in the folder `dir`, joined with the platform's separator. Paths
/// are UTF-8 on every platform (as the toolkit gives them), also on Windows,
/// where the standard library would otherwise read them in the ANSI code page.
std::string joinPath(const std::string& dir, std::string_view name);

/// Files larger than this are refused rather than read into memory: no data
/// file of the program comes near it.
inline constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

/// The whole content of a regular file. CannotOpen failure, with the path and
/// the platform's reason, when it is missing, unreadable, not a regular file
/// (a folder, a device) or larger than kMaxFileBytes.
Result<std::string> readFileBytes(const std::string& path);

/// As readFileBytes, but none when nothing of that name exists (the usual
/// case of a file the program makes on its first use); any other trouble is
/// the failure readFileBytes gives.
Result<std::optional<std::string>> readFileIfPresent(const std::string& path);

/// At most `maxBytes` bytes from the start of a regular file, whatever its
/// size. CannotOpen failure as for readFileBytes, but never for the size.
Result<FileHead> readFileHead(const std::string& path, std::size_t maxBytes);

/// Replaces the file at `path` with `bytes`, so that a failure leaves the
/// former content whole. Symbolic links are followed: the file they name is
/// replaced (created, for a dangling link) and the links stay. A file the
/// user may not write is never replaced. The bytes go into a temporary file
/// beside the file, flushed to the disk and renamed over it, with the old
/// file's mode, owner and group (a new file gets the mode a create gives).
/// Where that cannot be done - no temporary can be made in the folder, the
/// owner could not be kept, the rename is refused - or where the file has
/// further hard links, the file is overwritten in place instead: room for the
/// bytes is taken first, every write is checked, the rest is cut off and the
/// file is flushed; only a failure after that point ("файл записан не
/// полностью") can leave it damaged. Every failure is a WriteFailure naming
/// `path` and the reason in words; no temporary file is left behind.
Status writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace vzr
