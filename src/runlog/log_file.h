#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "io/file_handle.h"

namespace vzr {

/// A file that is only ever appended to, each append made durable before it
/// returns. Not thread-safe; one thread owns it. Failures carry the path and
/// the platform's reason in the operator's language.
class LogFile {
 public:
  /// Creates a new file; an existing file or link of that name is never
  /// opened, followed or replaced (AlreadyExists failure). The new entry is
  /// made durable in its folder.
  static Result<LogFile> createNew(const std::string& path);
  /// Kinds of createNew's failures.
  static constexpr int kAlreadyExists = 1;
  static constexpr int kOtherFailure = 2;

  /// Appends `bytes` and flushes them to the disk. When not all of them can
  /// be written, what was written of them is cut off again, so the file
  /// keeps whole appends only.
  Status append(std::string_view bytes);
  bool isOpen() const { return file_.isOpen(); }
  /// The open file, for asking whether its path still names it (stillNamedBy).
  const FileHandle& handle() const { return file_; }
  const std::string& path() const { return path_; }
  /// Bytes in the file (the whole appends).
  std::uint64_t size() const { return size_; }

 private:
  FileHandle file_;
  std::string path_;
  std::uint64_t size_ = 0;
};

}  // namespace vzr
