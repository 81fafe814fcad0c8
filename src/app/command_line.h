#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/extras_settings.h"
#include "base/result.h"

namespace vzr {

/// What the program is started with.
struct CommandLine {
  std::map<int, std::string> ports;  ///< --port N=DEVICE, repeatable, each N once
  std::string dataDir;               ///< --data-dir DIR; empty: the program's folder
  bool simulate = false;             ///< --simulate: port 1 is the built-in simulated monitor
  bool help = false;                 ///< --help
  bool version = false;              ///< --version
  std::string platform;              ///< the toolkit's -platform NAME, when given
  /// --run-log DIR, --mqtt HOST[:PORT], --station NAME, --crystal-blank HZ,
  /// --crystal-end HZ, --crystal-new-margin HZ, --alert-at P, --modbus
  /// [ADDRESS:]PORT: over what the additions' settings file says.
  ExtrasSettings extras;
};

/// Reads the arguments after the program name, before the toolkit starts.
/// The toolkit's own options (-platform NAME, -style=S, -reverse, ...) are
/// passed over and left to it. Unknown options, a missing value, a value that
/// is itself an option (write --data-dir=-x for a folder starting with "-"),
/// a port given twice, --port 1=... together with --simulate, and a value
/// of the additions' options that they cannot take (a blank frequency not
/// above the end-of-life frequency among them) fail with a message for the
/// console.
Result<CommandLine> parseCommandLine(const std::vector<std::string>& args);

/// The text of --help: every option, and where the data files live.
std::string commandLineHelp();

/// The text of --version: the program's name and version, one line.
std::string versionText();

/// Why the program could not show its window, for the console, or nothing
/// when it can: on X11 and Wayland desktops a display must be named by
/// DISPLAY or WAYLAND_DISPLAY, unless another platform (offscreen, vnc, ...)
/// is chosen by -platform or QT_QPA_PLATFORM. `env` reads an environment
/// variable (nothing when unset).
std::optional<std::string> missingDisplay(
    const CommandLine& cl, const std::function<std::optional<std::string>(const char*)>& env);

}  // namespace vzr
