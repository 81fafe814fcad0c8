/*
 * Appends lines to the run summary and keeps the marker of a run going on. An append opens, writes
 * and closes its file within one call, while a marker's file stays open in its RunMarker from
 * writeRunMarker until removeRunMarker. Both writers flush before they report success, and a
 * failure comes back as a value naming a path.
 */
#include "records/summary_file.h"

#include <filesystem>
#include <system_error>

#include "io/file_io.h"
#include "records/run_summary_format.h"

namespace vzr {
namespace {

namespace fs = std::filesystem;

// Goes through u8string because a path built from a plain string is read in the platform's own
// narrow encoding, which on Windows need not be UTF-8.
fs::path fsPath(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

Failure failure(const std::string& path, const std::string& why) {
  return Failure{0, path + ": " + why};
}

}  // namespace

Result<std::uint64_t> appendSummaryLine(const std::string& folder, std::string_view line) {
  std::error_code ec;
  fs::create_directories(fsPath(folder), ec);
  if (ec) return failure(folder, errorCodeReason(ec));
  const std::string path = joinPath(folder, kRunSummaryFileName);
  auto opened = openToAppend(path);
  if (!opened) return opened.failure();
  AppendFile& file = opened.value();
  std::string bytes;
  if (file.created) bytes = kRunSummaryHeader;
  if (!file.endsLine) bytes += "\r\n";
  bytes += line;
  // One write: another program appending to the same file cannot come between.
  const Written written = writeAll(file.file, bytes);
  OsError err = written.error;
  // Flush and close run only while no error has come, so the first failure is the one reported; a
  // failed close fails the append too.
  if (err == 0) err = flushFileData(file.file);
  if (err == 0) err = file.file.close();
  if (err != 0) return failure(path, osErrorReason(err));
  return static_cast<std::uint64_t>(bytes.size());
}

Result<RunMarker> writeRunMarker(const std::string& path, std::string_view bytes) {
  const std::string temporary = path + ".tmp";
  // A temporary left by a crash at this point is taken over: its run never began.
  std::error_code ec;
  fs::remove(fsPath(temporary), ec);
  auto opened = openToAppend(temporary);
  if (!opened) return opened.failure();
  RunMarker marker{std::move(opened.value().file), path};
  if (!tryLockFile(marker.file)) return failure(temporary, "файл занят другой программой");
  const Written written = writeAll(marker.file, bytes);
  OsError err = written.error;
  if (err == 0) err = flushFileData(marker.file);
  if (err != 0) {
    fs::remove(fsPath(temporary), ec);
    return failure(temporary, osErrorReason(err));
  }
  fs::rename(fsPath(temporary), fsPath(path), ec);
  if (ec) {
    fs::remove(fsPath(temporary), ec);
    return failure(path, errorCodeReason(ec));
  }
  syncFolder(folderOf(path));
  return marker;
}

void removeRunMarker(RunMarker& marker) {
  // An empty path means the marker is already removed, so a second call does nothing.
  if (marker.path.empty()) return;
  // Removed while still locked, so that no other program takes it meanwhile.
  std::error_code ec;
  fs::remove(fsPath(marker.path), ec);
  syncFolder(folderOf(marker.path));
  (void)marker.file.close();
  marker.path.clear();
}

}  // namespace vzr
