#include "runlog/log_file.h"

#include <cerrno>
#include <utility>

namespace vzr {
namespace {

Failure failure(int kind, const std::string& path, const std::string& why) {
  return Failure{kind, path + ": " + why};
}

}  // namespace

Result<LogFile> LogFile::createNew(const std::string& path) {
  NewFile made = createNewFile(path);
  if (!made.file.isOpen())
    return failure(made.existed ? kAlreadyExists : kOtherFailure, path, osErrorReason(made.error));
  LogFile f;
  f.file_ = std::move(made.file);
  f.path_ = path;
  // The new name must survive a power cut too, not only the lines.
  syncFolder(folderOf(path));
  return f;
}

Status LogFile::append(std::string_view bytes) {
  if (!file_.isOpen()) return failure(kOtherFailure, path_, errnoReason(EBADF));
  const Written written = writeAll(file_, bytes);
  OsError err = written.error;
  if (err == 0) err = flushFileData(file_);
  if (err != 0) {
    // A line cut in two would read as a wrong value; it goes entirely.
    const bool cut = written.bytes == 0 || cutAt(file_, size_) == 0;
    if (!cut) size_ += written.bytes;
    return failure(kOtherFailure, path_, osErrorReason(err));
  }
  size_ += written.bytes;
  return {};
}

}  // namespace vzr
