/*
 * Writes and reads the CSV text of the run summary and derives the names of the files beside a
 * run's log. kNames ties the columns to the positions in SummaryFields: header and summaryLine
 * write in that order, while parseSummaryLine finds columns by name.
 */
#include "records/run_summary_format.h"

#include "runlog/run_log_format.h"

namespace vzr {
namespace {

// The order must match SummaryColumn, since a field's position picks its name. "event" must stay
// first: parseSummaryLine knows it by index 0.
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
};

std::string header() {
  std::string h;
  for (const std::string_view name : kNames) {
    if (!h.empty()) h += ',';
    h += name;
  }
  return h + "\r\n";
}

// Outer spaces are quoted too, because some CSV readers trim them from bare fields.
bool needsQuotes(std::string_view text) {
  if (text.empty()) return false;
  if (text.front() == ' ' || text.back() == ' ') return true;
  return text.find_first_of(",\"\r\n") != std::string_view::npos;
}

// Inner quotes are doubled, so 5" disc becomes "5"" disc". Other control characters turn into
// spaces; line breaks are kept, inside the quotes that needsQuotes asks for.
std::string field(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  const bool quote = needsQuotes(text);
  if (quote) out += '"';
  for (const char ch : text) {
    const auto u = static_cast<unsigned char>(ch);
    if (ch == '"') {
      out += "\"\"";
    } else if ((u < 0x20 && ch != '\r' && ch != '\n') || u == 0x7F) {
      out += ' ';
    } else {
      out += ch;
    }
  }
  if (quote) out += '"';
  return out;
}

// A dot counts only after the last separator: "run.d/log" becomes "run.d/log.png", and
// "run.d/log.csv" gives the same.
std::string replacedExtension(const std::string& path, std::string_view extension) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  const bool hasOne = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasOne ? path.substr(0, dot) : path) + std::string(extension);
}

}  // namespace

const std::string kRunSummaryHeader = header();

std::string summaryLine(const SummaryFields& fields) {
  std::string line;
  for (std::size_t i = 0; i < kSummaryColumns; ++i) {
    if (i > 0) line += ',';
    line += field(fields.text[i]);
  }
  return line + "\r\n";
}

std::optional<SummaryFields> parseSummaryLine(std::string_view header, std::string_view line) {
  const auto trimEnd = [](std::string_view t) {
    while (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.remove_suffix(1);
    return t;
  };
  const auto names = csvFields(trimEnd(header));
  const auto values = csvFields(trimEnd(line));
  if (!names || !values) return std::nullopt;
  SummaryFields out;
  bool hasEvent = false;
  // Unknown columns are passed over, missing ones stay empty, and pairing stops at the shorter of
  // the two lines.
  for (std::size_t i = 0; i < names->size() && i < values->size(); ++i) {
    for (std::size_t c = 0; c < kSummaryColumns; ++c) {
      if ((*names)[i] != kNames[c]) continue;
      out.text[c] = (*values)[i];
      hasEvent = hasEvent || c == 0;
    }
  }
  // Without an event column and its value the text is not taken as a summary line.
  if (!hasEvent) return std::nullopt;
  return out;
}

std::string snapshotPathFor(const std::string& runFile) {
  return replacedExtension(runFile, ".png");
}

// recoverCutRuns looks for this extension, so the two must change together.
std::string markerPathFor(const std::string& runFile) {
  return replacedExtension(runFile, ".open");
}

}  // namespace vzr
