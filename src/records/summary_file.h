#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "io/file_handle.h"
#include "records/run_summary_format.h"

namespace vzr {

/// Appends the line of `fields` to the run summary file in `folder` (made
/// when missing) and flushes it to the disk before it returns. A file with
/// nothing in it (new, or made on a disk that then had no room) gets the
/// header first; a file begun by an earlier version of the program gets the
/// line in the columns of its own header; a file whose last line lacks its
/// end (a power cut during a write) gets a line end first, so that the cut
/// line stands alone. What a failed write put in the file is cut off again.
/// The bytes written, or the failure naming the file and the reason.
Result<std::uint64_t> appendSummaryLine(const std::string& folder, const SummaryFields& fields);

/// The runs that the run summary file holds the line ending of (a stop or a
/// recovered line): by run id, and by the run log file and start of the
/// lines without one (a summary begun by an earlier version).
struct RecordedRuns {
  std::set<std::string> ids;
  std::set<std::pair<std::string, std::string>> files;
  /// True when the run that `start` (a marker's fields) begins has its line.
  bool has(const SummaryFields& start) const;
};

/// The runs recorded in the run summary file in `folder`, read as a stream
/// (the file may hold years of runs); none when it is missing or unreadable.
RecordedRuns recordedRuns(const std::string& folder);

/// The marker of a run going on, held open and locked by its program while
/// the run lasts: no other program takes it for a run cut short.
struct RunMarker {
  FileHandle file;
  std::string path;
};

/// Makes the marker at `path` holding `bytes`: written, flushed and locked
/// under a temporary name (its own with ".tmp" added) first, then renamed,
/// so that the name shows only a whole marker that is already locked.
Result<RunMarker> writeRunMarker(const std::string& path, std::string_view bytes);

/// Removes the marker (its run is summarised) and lets it go. A marker whose
/// path no longer names it (moved away with its folder) is only let go.
void removeRunMarker(RunMarker& marker);

}  // namespace vzr
