/*
 * Turns the seconds of a run into CSV text and reads such text back as points of elapsed time,
 * frequency and oscillation. Naming, writing and reading share no state, but the writer and the
 * reader depend on the same line rule: a row counts once its line end is there. The reader finds
 * its columns by header name, so their order may change and further columns are ignored. It stops
 * at the first bad row with a failure naming the line, and returns no partial list.
 */
#include "runlog/run_log_format.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "base/date_time_text.h"
#include "base/number_reading.h"
#include "base/number_text.h"
#include "base/trimmed.h"
#include "base/utf8.h"

namespace vzr {
namespace {

// Counted in code points, not bytes: 40 Cyrillic letters take 80 bytes of UTF-8.
constexpr std::size_t kMaxNamePart = 40;

bool keptInName(char32_t cp) {
  if ((cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z')) return true;
  if (cp == '-' || cp == '+' || cp == '(' || cp == ')') return true;
  // Letters of the Latin supplements (no signs: U+00D7 and U+00F7 are not
  // letters), Greek and Cyrillic.
  if (cp >= 0xC0 && cp <= 0x24F) return cp != 0xD7 && cp != 0xF7;
  if (cp >= 0x391 && cp <= 0x3C9) return true;
  return cp >= 0x400 && cp <= 0x4FF;
}

// A flag written as 1 or 0, blanks around it allowed.
std::optional<bool> flag(std::string_view text) {
  text = trimmed(text, kCsvNumber.blanks);
  if (text == "1") return true;
  if (text == "0") return false;
  return std::nullopt;
}

Failure lineFailure(std::size_t line, const std::string& what) {
  return Failure{0, "line " + std::to_string(line) + ": " + what};
}

}  // namespace

// Each stretch of dropped characters becomes one "_", written only once a kept character follows,
// so the result neither starts nor ends with one: " SiO2 / Al " gives "SiO2_Al". The result is
// empty when nothing is kept.
std::string fileNamePart(std::string_view text) {
  std::string out;
  std::size_t kept = 0;
  bool gap = false;
  while (!text.empty() && kept < kMaxNamePart) {
    const auto [cp, len] = firstCodePoint(text);
    if (keptInName(cp)) {
      if (gap && !out.empty()) {
        // The separator and the character after it must both fit. With 39 kept, adding "_" would
        // fill the limit and leave it dangling at the end.
        if (kept + 2 > kMaxNamePart) break;
        out += '_';
        ++kept;
      }
      gap = false;
      out.append(text.substr(0, len));
      ++kept;
    } else {
      gap = true;
    }
    text.remove_prefix(len);
  }
  return out;
}

// Layer 7 of "SiO2" with copy 2 ends in "_layer007_SiO2-2.csv"; copy 1 gets no suffix, and a
// material with nothing to keep adds no part.
std::string runLogFileName(double startDays, int layer, std::string_view material, int copy) {
  char number[16];
  std::snprintf(number, sizeof number, "%03d", layer);
  std::string name = utcStampText(startDays) + "_layer" + number;
  if (const std::string part = fileNamePart(material); !part.empty()) name += "_" + part;
  if (copy > 1) name += "-" + integerText(copy);
  return name + ".csv";
}

std::string runLogLine(const RunSampleReport& sample, int utcOffsetSeconds) {
  std::string line;
  appendCsvText(line, isoLocalDateTimeText(sample.wallDays, utcOffsetSeconds));
  line += ',';
  appendCsvNumber(line, integerText(sample.elapsedSeconds));
  line += ',';
  appendCsvNumber(line, integerText(sample.layer));
  line += ',';
  appendCsvText(line, sample.material);
  line += ',';
  appendCsvNumber(line, patternText(sample.frequencyHz, 1, 2));
  line += ',';
  appendCsvNumber(line, patternText(sample.thicknessA, 1, 1));
  line += ',';
  appendCsvNumber(line, patternText(sample.rateAps, 1, 2));
  line += sample.oscillating ? ",1," : ",0,";
  // Without a frame age the last field stays empty, which keeps it distinct from an age of 0 ms.
  if (sample.frameAgeMs) appendCsvNumber(line, integerText(*sample.frameAgeMs));
  line += "\r\n";
  return line;
}

Result<std::vector<RunLogPoint>> readRunLog(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::vector<RunLogPoint> points;
  std::optional<std::size_t> elapsedColumn;
  std::optional<std::size_t> frequencyColumn;
  std::optional<std::size_t> oscillatingColumn;
  std::size_t lineNo = 0;
  while (!bytes.empty()) {
    ++lineNo;
    const std::size_t end = bytes.find('\n');
    const bool ended = end != std::string_view::npos;
    std::string_view line = bytes.substr(0, end);
    // Without a line end, end is npos and end + 1 would wrap to 0, removing nothing and looping
    // forever.
    bytes.remove_prefix(ended ? end + 1 : bytes.size());
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto fields = csvFields(line);

    if (lineNo == 1) {
      for (std::size_t i = 0; fields && i < fields->size(); ++i) {
        if ((*fields)[i] == "elapsed_s") elapsedColumn = i;
        if ((*fields)[i] == "frequency_hz") frequencyColumn = i;
        if ((*fields)[i] == "oscillating") oscillatingColumn = i;
      }
      // A header that does not parse as CSV leaves both columns unset and fails here too.
      if (!elapsedColumn || !frequencyColumn)
        return lineFailure(1,
                           "not a run log: the header has no elapsed_s and frequency_hz columns");
      continue;
    }
    // Every line is written with its end, so one without it is the line the
    // log was writing when it stopped.
    if (!ended) break;
    if (line.empty()) continue;

    std::optional<double> elapsed;
    std::optional<double> hz;
    if (fields && fields->size() > std::max(*elapsedColumn, *frequencyColumn)) {
      elapsed = wholeNumber((*fields)[*elapsedColumn], kCsvNumber);
      hz = wholeNumber((*fields)[*frequencyColumn], kCsvNumber);
    }
    // A log without this column counts every second as oscillating; where the column exists, a row
    // too short to reach it is an error.
    std::optional<bool> oscillating = true;
    if (oscillatingColumn) {
      oscillating = fields && fields->size() > *oscillatingColumn
                        ? flag((*fields)[*oscillatingColumn])
                        : std::nullopt;
    }
    std::string problem;
    // This test must come first, as the later branches dereference both values.
    if (!elapsed || !hz) {
      problem = "elapsed seconds and frequency are not both numbers";
    } else if (*hz <= 0.0) {
      problem = "the frequency is not above 0 Hz";
    } else if (!oscillating) {
      problem = "the oscillating flag is not 0 or 1";
    } else if (!points.empty() && *elapsed <= points.back().elapsedSeconds) {
      problem = "the elapsed seconds do not increase";
    }
    if (!problem.empty()) return lineFailure(lineNo, problem);
    points.push_back({*elapsed, *hz, *oscillating});
  }
  if (lineNo == 0) return Failure{0, "not a run log: the file is empty"};
  if (points.empty()) return Failure{0, "the run log holds no second of a run"};
  return points;
}

}  // namespace vzr
