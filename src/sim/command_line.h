#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "sim/monitor_options.h"

namespace vzr::sim {

/// What the vzr-sim command line asks for.
struct CommandLine {
  MonitorOptions monitor;
  bool help = false;     ///< --help: print usageText() and do nothing else
  bool version = false;  ///< --version: print the version and do nothing else
  /// --replay FILE: the run log to play back (read by the caller into
  /// monitor.replay); empty when the crystal model runs.
  std::string replayFile;
  double replayLeadIn = 0.0;  ///< --replay-delay S
};

/// Reads the arguments after the program name. Options take their value as
/// the next argument or after '='. Fails, with a message naming the option,
/// on an unknown option, a missing value or a value out of its range, and on
/// --replay together with an option of the crystal model.
Result<CommandLine> parseCommandLine(std::span<const std::string_view> args);

/// The --help text: every option with its unit and default.
std::string usageText();

}  // namespace vzr::sim
