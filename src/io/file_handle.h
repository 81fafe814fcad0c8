#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/result.h"

namespace vzr {

/// The platform's code for why a call failed: errno on POSIX, GetLastError()
/// on Windows. 0 is no failure.
using OsError = unsigned long;

/// The reason for `err` in the operator's language, for the failures a data
/// file meets; any other keeps the platform's own words.
std::string osErrorReason(OsError err);
/// The reason for an errno value, in the operator's language on POSIX (the
/// C library's words on Windows, where errno is not the platform's code).
std::string errnoReason(int err);
/// The reason for a failed std::filesystem call, worded as osErrorReason
/// words it on POSIX (the library's words on Windows).
std::string errorCodeReason(const std::error_code& ec);

/// An open file of the platform (a descriptor on POSIX, a HANDLE on
/// Windows), closed when the handle goes, whatever path leaves the scope.
class FileHandle {
 public:
  /// The value that holds no file: -1 on POSIX, INVALID_HANDLE_VALUE on Windows.
  static constexpr std::intptr_t kNone = -1;

  FileHandle() = default;
  /// Takes over `native`, which may be kNone (what a failed open returns).
  explicit FileHandle(std::intptr_t native) : native_(native) {}
  ~FileHandle() { (void)close(); }
  FileHandle(FileHandle&& other) noexcept : native_(std::exchange(other.native_, kNone)) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      (void)close();
      native_ = std::exchange(other.native_, kNone);
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool isOpen() const { return native_ != kNone; }
  std::intptr_t native() const { return native_; }
  /// Closes now and returns what the close reports (it can carry a deferred
  /// write error), 0 when it went well or there was nothing to close.
  OsError close();

 private:
  std::intptr_t native_ = kNone;
};

/// A regular file opened to be read, and its size at the open: a hint only,
/// since the file may grow or shrink while it is read.
struct OpenedFile {
  FileHandle file;
  std::uint64_t size = 0;
};

/// Opens the file at `path` (UTF-8) to read it. Only a regular file (a disk
/// file on Windows) is taken: a folder, a device, a FIFO or a pipe is
/// refused without waiting for a writer. CannotOpen failure naming `path`
/// and the platform's reason.
Result<OpenedFile> openToRead(const std::string& path);

/// A file made by createNewFile, or why it was not.
struct NewFile {
  FileHandle file;  ///< open for writing, at its start, when made
  OsError error = 0;
  bool existed = false;  ///< the name was taken (a file, a folder or a link)
};

/// Creates the file at `path` (UTF-8) and opens it for writing. Whatever
/// already has that name, a dangling link too, is never opened, followed or
/// replaced. Others may read the file while it is open.
NewFile createNewFile(const std::string& path);

/// A file opened by openToAppend.
struct AppendFile {
  FileHandle file;         ///< open for writing, its position at its end
  std::uint64_t size = 0;  ///< its length at the open
  bool created = false;    ///< the name was free: the file is new
  bool endsLine = true;    ///< it is empty or its last byte is a line feed
};

/// Opens the regular file at `path` (UTF-8) to add to its end, creating it
/// when the name is free. What it holds is never cut or replaced; a link, a
/// folder, a device or a FIFO of that name is refused, never followed
/// (WriteFailure naming `path` and the reason). A new entry is made durable
/// in its folder. Others may read the file while it is open.
Result<AppendFile> openToAppend(const std::string& path);

/// What askFileLock found.
struct LockAnswer {
  enum Kind {
    Taken,        ///< the handle holds the lock now
    Held,         ///< another open handle holds it
    Unavailable,  ///< the file system gives no such lock; `error` says why
  };
  Kind kind = Unavailable;
  OsError error = 0;
};

/// Asks for the file for this process alone, without waiting: a lock of the
/// whole file that other processes asking for it are refused while the
/// handle stays open (advisory on POSIX: it keeps out only those that ask).
/// The lock goes with the handle, also when the process is killed.
LockAnswer askFileLock(const FileHandle& file);

/// askFileLock for a caller to whom a lock held elsewhere and one the file
/// system cannot give mean the same: true when the lock is taken.
inline bool tryLockFile(const FileHandle& file) {
  return askFileLock(file).kind == LockAnswer::Taken;
}

/// How far a write came: `bytes` were written, and `error` stopped it (0:
/// every byte was written).
struct Written {
  std::size_t bytes = 0;
  OsError error = 0;
};

/// Writes every byte of `bytes` at the file's position, in as many calls as
/// it takes. A call that writes nothing and reports no error counts as an
/// I/O error, so the loop always ends.
Written writeAll(const FileHandle& file, std::string_view bytes);

/// What one read gave: `bytes` bytes (0 at the end of the file), or the error.
struct ReadSome {
  std::size_t bytes = 0;
  OsError error = 0;
};

/// At most `most` bytes from the file's position into `into`; a call
/// interrupted by a signal is made again.
ReadSome readSome(const FileHandle& file, char* into, std::size_t most);

/// The first bytes of a file, for a reader that needs only the beginning.
struct FileHead {
  std::string bytes;
  bool whole = false;  ///< the bytes are the whole file
};

/// What readHead read, and the error that stopped it (0 when none; the
/// bytes are then not to be used).
struct HeadRead {
  FileHead head;
  OsError error = 0;
};

/// At most `maxBytes` bytes from the file's position to its end, whatever
/// its size, and whether they reach the end. `sizeHint` (the size at the
/// open) only sets aside room; what the file holds decides.
HeadRead readHead(const FileHandle& file, std::size_t maxBytes, std::uint64_t sizeHint = 0);

/// Flushes the file's content and its attributes to the disk.
OsError flushFile(const FileHandle& file);
/// Flushes the file's content, and what reading it back needs (its size),
/// to the disk; on Windows the same as flushFile.
OsError flushFileData(const FileHandle& file);

/// Makes the file end after `size` bytes (cutting it or growing it) and
/// puts the position there.
OsError cutAt(const FileHandle& file, std::uint64_t size);

/// True while `path` (UTF-8) names the open `file`: false once the file was
/// removed, or it or a folder on its path was renamed or removed, so that
/// what is written to it no longer reaches a file under that name.
bool stillNamedBy(const FileHandle& file, const std::string& path);

/// The folder of the file at `path` (UTF-8), "." when the path names none.
std::string folderOf(const std::string& path);

/// Makes the names in `folder` (a file made or renamed there) durable, on a
/// best effort: a folder that cannot be opened or flushed is left as it is.
/// Windows has no such call for a folder; there it does nothing.
void syncFolder(const std::string& folder);

}  // namespace vzr
