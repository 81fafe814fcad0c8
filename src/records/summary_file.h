#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "io/file_handle.h"

namespace vzr {

/// Appends `line` (whole lines) to the run summary file in `folder` and
/// flushes it to the disk before it returns. A new file gets the header
/// first; a file whose last line lacks its end (a power cut during a write)
/// gets a line end first, so that the cut line stands alone. The bytes
/// written, or the failure naming the file and the reason.
Result<std::uint64_t> appendSummaryLine(const std::string& folder, std::string_view line);

/// The marker of a run going on, held open and locked by its program while
/// the run lasts: no other program takes it for a run cut short.
struct RunMarker {
  FileHandle file;
  std::string path;
};

/// Makes the marker at `path` holding `bytes`: written, flushed and locked
/// under a temporary name first, then renamed, so that the name shows only
/// a whole marker that is already locked.
Result<RunMarker> writeRunMarker(const std::string& path, std::string_view bytes);

/// Removes the marker (its run is summarised) and lets it go.
void removeRunMarker(RunMarker& marker);

}  // namespace vzr
