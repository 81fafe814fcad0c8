#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/result.h"

namespace vzr {

/// What the program is started with.
struct CommandLine {
  std::map<int, std::string> ports;  ///< --port N=DEVICE, repeatable
  std::string dataDir;               ///< --data-dir DIR; empty: the program's folder
  bool simulate = false;             ///< --simulate: port 1 is the built-in simulated monitor
  bool help = false;                 ///< --help
};

/// Reads the arguments after the program name. Unknown options and bad
/// values fail with a message for the console.
Result<CommandLine> parseCommandLine(const std::vector<std::string>& args);

/// The text of --help.
std::string commandLineHelp();

}  // namespace vzr
