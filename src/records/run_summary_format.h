#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vzr {

/// The name of the run summary file in the run log folder.
inline constexpr std::string_view kRunSummaryFileName = "runs.csv";

/// The columns of the run summary, in file order.
enum class SummaryColumn : std::size_t {
  event,      ///< stop, alert or recovered
  startTime,  ///< local, with its UTC offset
  endTime,    ///< the stop, the alert or the last second logged
  layer,
  material,
  density,  ///< g/cm³
  zfactor,
  geometricFactor,  ///< KGF, percent
  thresholdA,
  thicknessStartA,
  thicknessEndA,
  rateMean,  ///< Å/s, of the run's seconds
  rateMin,
  rateMax,
  runSeconds,    ///< this run's time
  layerSeconds,  ///< the layer's stored run time at the end
  frequencyStartHz,
  frequencyEndHz,
  crystalLifePercent,
  stopReason,  ///< button, exit, signal; empty for alerts and recovered runs
  alertPercent,
  logFull,         ///< 1: the run log in memory was full during the run
  portLost,        ///< 1: the port was lost during the run
  runLogFile,      ///< the per-sample file's name, in the same folder
  programFile,     ///< the layer program's file as last loaded, saved or imported
  programSha256,   ///< of its bytes then
  programChanged,  ///< 1: the table was changed since
  /// The run's own name (newRunId), the same on its marker, its alert lines
  /// and the one line that ends it (stop or recovered). Last, so that the
  /// columns of files written before it keep their places.
  runId,
  count
};

inline constexpr std::size_t kSummaryColumns = static_cast<std::size_t>(SummaryColumn::count);

/// The header line of the run summary (comma-separated, CR LF line ends,
/// UTF-8, "." as the decimal point), the columns' names in order.
extern const std::string kRunSummaryHeader;

/// One line of the run summary as texts, empty where a value does not apply
/// or is not known.
struct SummaryFields {
  std::array<std::string, kSummaryColumns> text{};
  std::string& operator[](SummaryColumn c) { return text[static_cast<std::size_t>(c)]; }
  const std::string& operator[](SummaryColumn c) const { return text[static_cast<std::size_t>(c)]; }
};

/// The fields as one CSV line ended by CR LF, under kRunSummaryHeader: the
/// texts as appendCsvText writes them (control characters as blanks, in
/// double quotes where they hold a comma, a quote or a blank at either end,
/// an apostrophe before what a spreadsheet would run as a formula), the
/// numbers as they stand (appendCsvNumber).
std::string summaryLine(const SummaryFields& fields);

/// The same line for a file whose header names `columns`, in their order
/// (a summary begun by an earlier version of the program has fewer): a
/// column of no known name is left empty.
std::string summaryLine(const SummaryFields& fields, const std::vector<std::string>& columns);

/// The fields of a line whose header names `columns` (matched by name;
/// unknown columns are passed over, missing ones stay empty), as the writer
/// was given them. None when the header has no event column.
std::optional<SummaryFields> summaryFields(const std::vector<std::string>& columns,
                                           const std::vector<std::string>& values);

/// The fields of a line (without or with its line end) under `header`, as
/// summaryFields reads them. None when a quote is left open either way.
std::optional<SummaryFields> parseSummaryLine(std::string_view header, std::string_view line);

/// A new run's own name for the runId column: 16 hexadecimal digits from the
/// system's random source and the clock, different for every run of every
/// copy of the program.
std::string newRunId();

/// A flag as the summary writes it: "1" or "0".
inline std::string flagText(bool on) {
  return on ? "1" : "0";
}

/// The picture of a run's plots beside its per-sample file: the same name
/// with ".png" for its ".csv" (or added when it has none).
std::string snapshotPathFor(const std::string& runFile);

/// The name of the marker of a run still going, beside its per-sample file
/// `runFile` (a name or a path): its name with ".open" for its ".csv".
std::string markerPathFor(const std::string& runFile);

}  // namespace vzr
