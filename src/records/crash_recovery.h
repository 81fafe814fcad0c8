#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crystal/crystal_life.h"

namespace vzr {

/// A run that recoverCutRuns summarised.
struct RecoveredRun {
  std::string runLogFile;  ///< its per-sample file's name in the folder
  int layer = 0;           ///< as its marker tells it
  /// The thickness of the last whole line of its per-sample file, Å: where
  /// it had got to when its program ended. None when no line could be read.
  std::optional<double> endA;
};

/// What recoverCutRuns did.
struct Recovery {
  std::uint64_t recovered = 0;     ///< runs summarised
  std::uint64_t bytes = 0;         ///< appended to the summary
  std::vector<RecoveredRun> runs;  ///< the runs summarised, in the order of their markers' names
  /// Why a marker could not be taken, one text each, naming its file.
  std::vector<std::string> problems;
};

/// Summarises the runs of the run log folder `folder` that were cut short
/// (their program ended without a stop): each marker there that no running
/// program holds becomes a "recovered" line of the summary, built from the
/// marker (what the run started with) and the run's per-sample file (the
/// last whole second logged, the rates of all of them), and is then removed;
/// the per-sample file is only read. A marker whose line cannot be written
/// is kept for the next start. A marker whose run already has its line in
/// the summary (the program ended between the line and the marker's
/// removal) is removed without another line. What is not a run of this
/// folder is left alone and not summarised: a symbolic link, a second hard
/// link, a marker under another name than its run's file's (a copy).
/// `crystal` gives the crystal's life at the end.
Recovery recoverCutRuns(const std::string& folder, const CrystalLifeSettings& crystal);

}  // namespace vzr
