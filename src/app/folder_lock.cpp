#include "app/folder_lock.h"

#include <utility>

#include "io/file_io.h"

namespace vzr {
namespace {

FolderLock unguarded(const std::string& dir, const std::string& why) {
  FolderLock out;
  out.problem = "the data folder " + dir + " cannot be locked (" + why +
                "); a second program started on it is not kept out";
  return out;
}

}  // namespace

FolderLock lockDataFolder(const std::string& dir) {
  const std::string path = joinPath(dir, kFolderLockFileName);
  FileHandle file;
  // Made when missing, never cut: another program may hold it at this moment.
  auto made = openToAppend(path);
  if (made) {
    file = std::move(made.value().file);
  } else {
    // The lock belongs to the open file whatever its mode, so a lock file
    // that this user may not write (or a read-only folder holds) still
    // keeps a second program out.
    auto opened = openToRead(path);
    if (!opened) return unguarded(dir, made.failure().message);
    file = std::move(opened.value().file);
  }
  const LockAnswer answer = askFileLock(file);
  FolderLock out;
  switch (answer.kind) {
    case LockAnswer::Taken:
      out.state = FolderLockState::Held;
      out.file = std::move(file);
      return out;
    case LockAnswer::Held:
      out.state = FolderLockState::InUse;
      return out;
    case LockAnswer::Unavailable:
      break;
  }
  return unguarded(dir, path + ": " + osErrorReason(answer.error));
}

std::string folderInUseText(const std::string& dir) {
  return std::string(kFolderInUseText) + dir + std::string(kFolderInUseEnd);
}

}  // namespace vzr
