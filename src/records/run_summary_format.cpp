/*
 * Turns the fields of one run summary line into CSV text and back, and derives the names and ids
 * that go with a run. Writing and reading share one table of column names, whose positions are
 * also the indexes into the fields' text. Lines are written either in the table's own order or in
 * the order of a given header, while reading matches values to columns by name, so a different
 * column order still reads. The marker of a run uses the same header and line format as the
 * summary.
 */
#include "records/run_summary_format.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

#include "io/csv.h"

namespace vzr {
namespace {

// The order must be that of SummaryColumn, since a position here is cast to it and indexes the
// text. "event" has to stay first: summaryFields knows it by index 0.
constexpr std::array<std::string_view, kSummaryColumns> kNames{
    "event",
    "start_time",
    "end_time",
    "layer",
    "material",
    "density_g_cm3",
    "z_factor",
    "geometric_factor_pct",
    "threshold_a",
    "thickness_start_a",
    "thickness_end_a",
    "rate_mean_a_per_s",
    "rate_min_a_per_s",
    "rate_max_a_per_s",
    "run_time_s",
    "layer_time_s",
    "frequency_start_hz",
    "frequency_end_hz",
    "crystal_life_pct",
    "stop_reason",
    "alert_pct",
    "log_full",
    "port_lost",
    "run_log_file",
    "program_file",
    "program_sha256",
    "program_changed",
    "run_id",
};

// The columns a spreadsheet is to read as numbers.
bool isNumberColumn(std::size_t c) {
  using C = SummaryColumn;
  switch (static_cast<C>(c)) {
    case C::event:
    case C::startTime:
    case C::endTime:
    case C::material:
    case C::stopReason:
    case C::runLogFile:
    case C::programFile:
    case C::programSha256:
    case C::runId:
      return false;
    // A newly added column counts as a number unless it is listed above.
    default:
      return true;
  }
}

void appendColumn(std::string& line, const SummaryFields& fields, std::size_t c) {
  if (isNumberColumn(c)) {
    appendCsvNumber(line, fields.text[c]);
  } else {
    appendCsvText(line, fields.text[c]);
  }
}

// The names are joined unquoted, so none may hold a comma, a quote or a line end.
std::string header() {
  std::string h;
  for (const std::string_view name : kNames) {
    if (!h.empty()) h += ',';
    h += name;
  }
  return h + "\r\n";
}

std::string replacedExtension(const std::string& path, std::string_view extension) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  // A dot in a folder's name is no extension: "a.b/run" with ".png" gives "a.b/run.png", not
  // "a.png".
  const bool hasOne = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasOne ? path.substr(0, dot) : path) + std::string(extension);
}

}  // namespace

const std::string kRunSummaryHeader = header();

std::string summaryLine(const SummaryFields& fields) {
  std::string line;
  for (std::size_t c = 0; c < kSummaryColumns; ++c) {
    if (c > 0) line += ',';
    appendColumn(line, fields, c);
  }
  return line + "\r\n";
}

// A column name not in the table leaves an empty field but keeps its comma, so later values stay
// under their headings. Fields whose column is not named are left out.
std::string summaryLine(const SummaryFields& fields, const std::vector<std::string>& columns) {
  std::string line;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) line += ',';
    for (std::size_t c = 0; c < kSummaryColumns; ++c) {
      if (columns[i] != kNames[c]) continue;
      appendColumn(line, fields, c);
      break;
    }
  }
  return line + "\r\n";
}

// Pairs go by position up to the shorter list; unknown names are skipped, and a repeated name
// keeps its last value. Without an "event" column nothing is returned, though its value may be
// empty.
std::optional<SummaryFields> summaryFields(const std::vector<std::string>& columns,
                                           const std::vector<std::string>& values) {
  SummaryFields out;
  bool hasEvent = false;
  for (std::size_t i = 0; i < columns.size() && i < values.size(); ++i) {
    for (std::size_t c = 0; c < kSummaryColumns; ++c) {
      if (columns[i] != kNames[c]) continue;
      out.text[c] = values[i];
      hasEvent = hasEvent || c == 0;
    }
  }
  if (!hasEvent) return std::nullopt;
  return out;
}

std::optional<SummaryFields> parseSummaryLine(std::string_view header, std::string_view line) {
  const auto trimEnd = [](std::string_view t) {
    while (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.remove_suffix(1);
    return t;
  };
  const auto names = csvFields(trimEnd(header));
  const auto values = csvFields(trimEnd(line));
  if (!names || !values) return std::nullopt;
  return summaryFields(*names, *values);
}

std::string newRunId() {
  // The system's source alone may repeat itself where it is a fixed
  // sequence (some C++ libraries on Windows): the clocks and a count make
  // two runs of one second, or of two programs, differ all the same.
  static std::atomic<std::uint64_t> count{0};
  std::random_device source;
  std::uint64_t x = (std::uint64_t{source()} << 32) ^ source();
  x ^= static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  x ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
       << 17;
  x += 0x9E3779B97F4A7C15ULL * ++count;
  // splitmix64's finaliser spreads every input bit over the digits.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  x ^= x >> 31;
  // Sixteen hex digits, padded with zeros, and the terminating null.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(x));
  return text;
}

std::string snapshotPathFor(const std::string& runFile) {
  return replacedExtension(runFile, ".png");
}

// Depends on the name alone, with or without its folder: mark passes a path, recoverCutRuns a bare
// file name, and both must arrive at the same marker name.
std::string markerPathFor(const std::string& runFile) {
  return replacedExtension(runFile, ".open");
}

}  // namespace vzr
