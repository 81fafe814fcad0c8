/*
 * Turns the one-call reads of the platform layer into bounded reads of files, and builds the path
 * strings and failures that layer shares. A whole-file read is a head read with kMaxFileBytes as
 * its limit, refused afterwards if the end was not reached. The loop reads to the end or past the
 * limit, so the size at the open decides nothing.
 */
#include "io/file_io.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "io/field_error.h"
#include "io/file_failure.h"

// The part of the file layer that is the same on every platform; the calls
// of each platform are in file_io_posix.cpp and file_io_windows.cpp.

namespace vzr {
namespace {

std::filesystem::path utf8Path(std::string_view s) {
  return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

std::string utf8Text(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return {s.begin(), s.end()};
}

}  // namespace

Failure openFailure(const std::string& path, std::string_view why) {
  return fieldFailure(FieldErrorKind::CannotOpen, path + ": " + std::string(why));
}

Failure writeFailure(const std::string& path, std::string_view why) {
  return fieldFailure(FieldErrorKind::WriteFailure, path + ": " + std::string(why));
}

std::string joinPath(const std::string& dir, std::string_view name) {
  return utf8Text(utf8Path(dir) / utf8Path(name));
}

std::string folderOf(const std::string& path) {
  const std::filesystem::path p = utf8Path(path);
  // A bare name such as "a.csv" has no parent path, and an empty string could not be opened as a
  // folder.
  return p.has_parent_path() ? utf8Text(p.parent_path()) : std::string(".");
}

HeadRead readHead(const FileHandle& file, std::size_t maxBytes, std::uint64_t sizeHint) {
  HeadRead read;
  std::string& bytes = read.head.bytes;
  // Capped by maxBytes, so a huge file does not make a short head reserve its full size.
  bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(sizeHint, maxBytes)));
  std::vector<char> buf(std::size_t{64} * 1024);
  for (;;) {
    // One byte beyond the limit tells a file of exactly maxBytes from a longer one.
    const std::size_t want = std::min(buf.size(), maxBytes + 1 - bytes.size());
    const ReadSome got = readSome(file, buf.data(), want);
    if (got.error != 0) {
      read.error = got.error;
      return read;
    }
    if (got.bytes == 0) {
      read.head.whole = true;
      return read;
    }
    bytes.append(buf.data(), got.bytes);
    // With maxBytes 4, a 4-byte file ends above on a read of 0 bytes, whole; a 5-byte one is cut
    // to 4 here and stays not whole.
    if (bytes.size() > maxBytes) {
      bytes.resize(maxBytes);
      return read;
    }
  }
}

Result<FileHead> readFileHead(const std::string& path, std::size_t maxBytes) {
  auto opened = openToRead(path);
  if (!opened) return opened.failure();
  HeadRead read = readHead(opened->file, maxBytes, opened->size);
  if (read.error != 0) return openFailure(path, osErrorReason(read.error));
  // A member of a local is not moved implicitly; without std::move the bytes would be copied.
  return std::move(read.head);
}

Result<std::string> readFileBytes(const std::string& path) {
  auto head = readFileHead(path, kMaxFileBytes);
  if (!head) return head.failure();
  if (!head->whole) return openFailure(path, kTooLargeReason);
  return std::move(head.value().bytes);
}

Result<std::optional<std::string>> readFileIfPresent(const std::string& path) {
  std::error_code ec;
  // When the check itself fails, ec is set and the read below reports the reason, so trouble is
  // not taken for absence. exists() follows links: a dangling one counts as absent.
  if (!std::filesystem::exists(std::filesystem::path(std::u8string(path.begin(), path.end())),
                               ec) &&
      !ec)
    return std::optional<std::string>{};
  auto bytes = readFileBytes(path);
  if (!bytes) return bytes.failure();
  return std::optional<std::string>{std::move(bytes).value()};
}

}  // namespace vzr
