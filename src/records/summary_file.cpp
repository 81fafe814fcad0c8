#include "records/summary_file.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "io/csv.h"
#include "io/file_io.h"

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

// The header of a summary, with room for columns to come.
constexpr std::size_t kMostHeaderBytes = 4096;
// A line of the summary, with room to spare (a long path, a long material).
constexpr std::size_t kMostRecordBytes = 1 << 20;

}  // namespace

Result<std::uint64_t> appendSummaryLine(const std::string& folder, const SummaryFields& fields) {
  std::error_code ec;
  fs::create_directories(fsPath(folder), ec);
  if (ec) return failure(folder, errorCodeReason(ec));
  const std::string path = joinPath(folder, kRunSummaryFileName);
  auto opened = openToAppend(path);
  if (!opened) return opened.failure();
  AppendFile& file = opened.value();
  std::string bytes;
  if (file.size == 0) {
    // Also a file made on a full disk, whose header never got there.
    bytes = kRunSummaryHeader + summaryLine(fields);
  } else {
    // The file's own columns, by name: a summary begun by an earlier version
    // of the program has fewer, and each line must match its header.
    // (Read through a handle of its own: where the append handle stands
    // after its look at the last byte differs between the platforms.)
    std::optional<std::vector<std::string>> columns;
    if (const auto head = readFileHead(path, kMostHeaderBytes)) {
      CsvRecords records(head->bytes);
      auto first = records.next();
      if (first && first->ended && first->fields &&
          std::find(first->fields->begin(), first->fields->end(), "event") != first->fields->end())
        columns = std::move(first->fields);
    }
    if (!file.endsLine) bytes = "\r\n";
    bytes += columns ? summaryLine(fields, *columns) : summaryLine(fields);
  }
  // One write: another program appending to the same file cannot come between.
  const Written written = writeAll(file.file, bytes);
  OsError err = written.error;
  if (err == 0) err = flushFileData(file.file);
  if (err != 0) {
    // A part of a line would read as another run's figures, and a part of
    // the header as other columns: the file keeps whole lines only.
    if (written.bytes > 0) (void)cutAt(file.file, file.size);
    return failure(path, osErrorReason(err));
  }
  if (const OsError closed = file.file.close(); closed != 0)
    return failure(path, osErrorReason(closed));
  return static_cast<std::uint64_t>(bytes.size());
}

bool RecordedRuns::has(const SummaryFields& start) const {
  using C = SummaryColumn;
  if (!start[C::runId].empty() && ids.contains(start[C::runId])) return true;
  return !start[C::runLogFile].empty() &&
         files.contains({start[C::runLogFile], start[C::startTime]});
}

RecordedRuns recordedRuns(const std::string& folder) {
  using C = SummaryColumn;
  RecordedRuns out;
  auto opened = openToRead(joinPath(folder, kRunSummaryFileName));
  if (!opened) return out;
  std::optional<std::vector<std::string>> columns;
  std::string waiting;  // the bytes of a record not read to its end yet
  std::vector<char> chunk(std::size_t{64} * 1024);
  for (bool end = false; !end;) {
    const ReadSome got = readSome(opened->file, chunk.data(), chunk.size());
    if (got.error != 0) break;
    end = got.bytes == 0;
    waiting.append(chunk.data(), got.bytes);
    CsvRecords records(waiting);
    std::size_t used = 0;
    while (auto record = records.next()) {
      if (!record->ended && !end) break;
      used = records.position();
      if (!record->fields) continue;
      if (!columns) {
        columns = std::move(record->fields);
        continue;
      }
      const auto f = summaryFields(*columns, *record->fields);
      if (!f || ((*f)[C::event] != "stop" && (*f)[C::event] != "recovered")) continue;
      if (!(*f)[C::runId].empty()) out.ids.insert((*f)[C::runId]);
      if (!(*f)[C::runLogFile].empty()) out.files.emplace((*f)[C::runLogFile], (*f)[C::startTime]);
    }
    waiting.erase(0, used);
    // A quote that never closes would hold the rest of the file: no line of
    // the program's is that long.
    if (waiting.size() > kMostRecordBytes) waiting.clear();
  }
  return out;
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
  if (marker.path.empty()) return;
  // Removed while still locked, so that no other program takes it meanwhile;
  // only while the name is still its own (a folder made again may hold
  // another marker of that name).
  if (marker.file.isOpen() && stillNamedBy(marker.file, marker.path)) {
    std::error_code ec;
    fs::remove(fsPath(marker.path), ec);
    syncFolder(folderOf(marker.path));
  }
  (void)marker.file.close();
  marker.path.clear();
}

}  // namespace vzr
