#include "records/crash_recovery.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "base/number_reading.h"
#include "base/number_text.h"
#include "io/csv.h"
#include "io/file_handle.h"
#include "io/file_io.h"
#include "records/run_summary_format.h"
#include "records/summary_file.h"
#include "runlog/run_log_format.h"

namespace vzr {
namespace {

namespace fs = std::filesystem;
using C = SummaryColumn;

// A marker is a header and one line; anything longer is not one.
constexpr std::size_t kMostMarkerBytes = std::size_t{64} * 1024;

// More seconds than any run lasts (31 700 years), far inside the integers.
constexpr double kMostSeconds = 1e12;

// A second count of a file; one that no run reaches does not read, since
// turning it into an integer would be undefined.
std::optional<std::int64_t> secondsIn(std::string_view field) {
  const auto s = wholeNumber(field, kCsvNumber);
  if (!s || !(std::fabs(*s) <= kMostSeconds)) return std::nullopt;
  return static_cast<std::int64_t>(*s);
}

// u8string gives UTF-8 whatever the platform's native path encoding, which is the form the file
// helpers here are handed.
std::string utf8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

// Cuts the next line off the front of `bytes`, without its "\n" or "\r\n". When no '\n' is left it
// returns the rest, empties `bytes` and sets `ended` to false, which is how putEnd knows a
// half-written last line.
std::string_view nextLine(std::string_view& bytes, bool& ended) {
  const std::size_t end = bytes.find('\n');
  ended = end != std::string_view::npos;
  std::string_view line = bytes.substr(0, end);
  bytes.remove_prefix(ended ? end + 1 : bytes.size());
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The end of a run from its per-sample file: the last whole second logged and
// the rates of all of them; the thickness of that second. Lines that do not
// read are passed over.
std::optional<double> putEnd(std::string_view log, const CrystalLifeSettings& crystal,
                             std::int64_t startSeconds, SummaryFields& f) {
  if (log.substr(0, 3) == "\xEF\xBB\xBF") log.remove_prefix(3);
  bool ended = false;
  const auto header = csvFields(nextLine(log, ended));
  if (!header || !ended) return std::nullopt;
  const auto column = [&](std::string_view name) -> std::optional<std::size_t> {
    const auto at = std::find(header->begin(), header->end(), name);
    if (at == header->end()) return std::nullopt;
    return static_cast<std::size_t>(at - header->begin());
  };
  const auto time = column("date_time");
  const auto elapsed = column("elapsed_s");
  const auto thickness = column("thickness_a");
  const auto rate = column("rate_a_per_s");
  const auto frequency = column("frequency_hz");
  if (!time || !elapsed || !thickness || !rate || !frequency) return std::nullopt;
  const std::size_t needed = std::max({*time, *elapsed, *thickness, *rate, *frequency}) + 1;

  double sum = 0.0;
  std::optional<double> lastA;
  double least = 0.0;
  double most = 0.0;
  std::int64_t count = 0;
  while (!log.empty()) {
    const std::string_view line = nextLine(log, ended);
    // The line being written when the program ended has no end yet.
    if (!ended) break;
    const auto fields = csvFields(line);
    if (!fields || fields->size() < needed) continue;
    const auto s = secondsIn((*fields)[*elapsed]);
    const auto r = wholeNumber((*fields)[*rate], kCsvNumber);
    const auto hz = wholeNumber((*fields)[*frequency], kCsvNumber);
    const auto a = wholeNumber((*fields)[*thickness], kCsvNumber);
    if (!s || !r || !hz || !a) continue;
    least = count == 0 ? *r : std::min(least, *r);
    most = count == 0 ? *r : std::max(most, *r);
    sum += *r;
    ++count;
    lastA = *a;
    f[C::endTime] = (*fields)[*time];
    f[C::thicknessEndA] = patternText(*a, 1, 1);
    f[C::layerSeconds] = integerText(*s);
    f[C::runSeconds] = integerText(*s - startSeconds);
    f[C::frequencyEndHz] = patternText(*hz, 1, 2);
    f[C::crystalLifePercent] =
        *hz > 0.0 ? patternText(crystalLifePercent(*hz, crystal), 1, 1) : std::string();
  }
  if (count == 0) return std::nullopt;
  f[C::rateMean] = patternText(sum / static_cast<double>(count), 1, 2);
  f[C::rateMin] = patternText(least, 1, 2);
  f[C::rateMax] = patternText(most, 1, 2);
  return lastA;
}

// A name in the folder itself, as the writer makes them.
bool plainName(const std::string& name) {
  // The name is later joined to the folder, so one with a separator or a colon, such as
  // "../a.csv", is refused.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string::npos;
}

}  // namespace

Recovery recoverCutRuns(const std::string& folder, const CrystalLifeSettings& crystal) {
  Recovery out;
  std::error_code ec;
  const fs::path dir(std::u8string(folder.begin(), folder.end()));
  std::vector<std::string> markers;
  std::vector<std::string> temporaries;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // A link may name another folder's marker, whose run is that folder's.
    std::error_code linkError;
    if (it->is_symlink(linkError)) continue;
    const std::string path = utf8(it->path());
    if (it->path().extension() == ".tmp" && it->path().stem().extension() == ".open") {
      temporaries.push_back(path);
    } else if (it->path().extension() == ".open") {
      markers.push_back(path);
    }
  }
  std::sort(markers.begin(), markers.end());
  // A marker's temporary that its program let go: killed before the rename,
  // so before the run's file was made; nothing of its run is on the disk.
  for (const std::string& path : temporaries) {
    auto opened = openToRead(path);
    if (!opened || !tryLockFile(opened->file)) continue;
    RunMarker gone{std::move(opened.value().file), path};
    removeRunMarker(gone);
  }

  // Read once, when the first marker needs it.
  std::optional<RecordedRuns> recorded;
  for (const std::string& path : markers) {
    const fs::path name(std::u8string(path.begin(), path.end()));
    auto opened = openToRead(path);
    if (!opened) continue;  // gone meanwhile, or not a file
    // Held by a program whose run goes on, or being summarised by another.
    if (!tryLockFile(opened->file)) continue;
    // Another program summarised it and removed it before this one got the lock.
    if (!fs::exists(name, ec)) continue;
    // A second name of a marker (a hard link) is not this folder's own.
    if (fs::hard_link_count(name, ec) != 1) continue;
    const HeadRead read = readHead(opened->file, kMostMarkerBytes, opened->size);
    if (read.error != 0) {
      out.problems.push_back(path + ": " + osErrorReason(read.error));
      continue;
    }
    // Read as records: a marker of an earlier version may hold a line end
    // in a quoted field (a material, the program's path).
    CsvRecords records(read.head.bytes);
    const auto header = records.next();
    const auto line = records.next();
    std::optional<SummaryFields> fields;
    if (header && header->fields && line && line->fields)
      fields = summaryFields(*header->fields, *line->fields);
    if (!fields || !plainName((*fields)[C::runLogFile])) {
      out.problems.push_back(path + ": не метка измерения");
      continue;
    }
    SummaryFields& f = *fields;
    // A run's marker lies beside its file under its file's name: a copy
    // under another name is not a run of its own.
    if (utf8(name.filename()) != markerPathFor(f[C::runLogFile])) continue;
    if (!recorded) recorded = recordedRuns(folder);
    RunMarker marker{std::move(opened.value().file), path};
    if (recorded->has(f)) {
      // Its run has its line: the program ended between the line and the
      // marker's removal.
      removeRunMarker(marker);
      continue;
    }
    f[C::event] = "recovered";
    const std::int64_t startSeconds = secondsIn(f[C::layerSeconds]).value_or(0);
    RecoveredRun run{f[C::runLogFile], wholeInteger<int>(f[C::layer]).value_or(0), {}};
    const std::string logPath = joinPath(folder, f[C::runLogFile]);
    if (auto log = readFileBytes(logPath); log) {
      run.endA = putEnd(*log, crystal, startSeconds, f);
    } else {
      out.problems.push_back(log.failure().message);
      // The marker comes before the run's file: a program ended in between
      // made none, and the line names no file that is not there.
      if (!fs::exists(
              fs::symlink_status(fs::path(std::u8string(logPath.begin(), logPath.end())), ec)))
        f[C::runLogFile].clear();
    }
    auto wrote = appendSummaryLine(folder, f);
    if (!wrote) {
      out.problems.push_back(wrote.failure().message);
      continue;
    }
    if (!f[C::runId].empty()) recorded->ids.insert(f[C::runId]);
    recorded->files.emplace(f[C::runLogFile], f[C::startTime]);
    ++out.recovered;
    out.bytes += *wrote;
    out.runs.push_back(std::move(run));
    removeRunMarker(marker);
  }
  return out;
}

}  // namespace vzr
