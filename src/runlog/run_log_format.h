#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "io/csv.h"
#include "window/observers.h"

namespace vzr {

/// The first line of every run log file (comma-separated, CR LF line ends,
/// UTF-8, the fields as io/csv writes them).
inline constexpr std::string_view kRunLogHeader =
    "date_time,elapsed_s,layer,material,frequency_hz,thickness_a,rate_a_per_s,oscillating,"
    "frame_age_ms\r\n";

/// A text as a part of a file name that is valid on Linux and Windows and
/// cannot name another folder: Latin, Greek and Cyrillic letters and digits
/// are kept, and so are "-", "+", "(" and ")"; every other character (path
/// separators, ".", ":", blanks, controls, ...) becomes "_", runs of "_" are
/// one, none leads or ends it, and at most 40 characters are kept. Empty
/// when nothing is left.
std::string fileNamePart(std::string_view text);

/// The file name of a run's log, "20260314T101500Z_layer003_TiO2.csv": the
/// start in UTC (so that names sort by time whatever the time zone), the
/// layer number with three digits and the material through fileNamePart
/// (left out when empty). `copy` above 1 makes a second name for the same
/// start: "..._TiO2-2.csv".
std::string runLogFileName(double startDays, int layer, std::string_view material, int copy = 1);

/// One line of a run log for a second of run time, ended by CR LF: local
/// date-time with its offset, elapsed seconds, layer, material (a text as
/// appendCsvText writes it: control characters as blanks, in quotes where it
/// holds a comma or a quote, an apostrophe before what a spreadsheet would
/// run as a formula), frequency in Hz with two decimals,
/// thickness in Å with one, rate in Å/s with two, the oscillation as 1 or 0
/// and the last frame's age in whole ms (empty before the first frame).
std::string runLogLine(const RunSampleReport& sample, int utcOffsetSeconds);

/// One second of a run log, as a replay needs it.
struct RunLogPoint {
  double elapsedSeconds = 0.0;
  double frequencyHz = 0.0;
  bool oscillating = true;  ///< the crystal oscillated (true where the log does not say)
};

/// The seconds of a run log file, in order. The header names the columns
/// (elapsed_s and frequency_hz are needed, oscillating is taken when there,
/// others are passed over); a UTF-8 byte order mark and LF line ends are
/// accepted. A last line without its line end (cut off by a power cut while
/// it was written) is left out. Fails, naming the line, on a missing column,
/// a value that is not a number, a frequency that is not positive, an
/// oscillation flag that is not 0 or 1, elapsed seconds that do not
/// increase, or a file without any second.
Result<std::vector<RunLogPoint>> readRunLog(std::string_view bytes);

}  // namespace vzr
