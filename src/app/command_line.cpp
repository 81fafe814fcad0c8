#include "app/command_line.h"

#include "link/port_map.h"

namespace vzr {

Result<CommandLine> parseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const auto value = [&](std::string_view name) -> Result<std::string> {
      const std::string prefix = std::string(name) + "=";
      if (a.rfind(prefix, 0) == 0) return a.substr(prefix.size());
      if (i + 1 < args.size()) return args[++i];
      return Failure{0, std::string(name) + " needs a value"};
    };
    const auto is = [&](std::string_view name) {
      return a == name || a.rfind(std::string(name) + "=", 0) == 0;
    };
    if (a == "--help" || a == "-h") {
      cl.help = true;
    } else if (a == "--simulate") {
      cl.simulate = true;
    } else if (is("--port")) {
      auto v = value("--port");
      if (!v) return v.failure();
      auto entry = parsePortOption(*v);
      if (!entry) return entry.failure();
      cl.ports[entry->first] = entry->second;
    } else if (is("--data-dir")) {
      auto v = value("--data-dir");
      if (!v) return v.failure();
      if (v->empty()) return Failure{0, "--data-dir needs a folder"};
      cl.dataDir = *v;
    } else {
      return Failure{0, "unknown option \"" + a + "\" (see --help)"};
    }
  }
  return cl;
}

std::string commandLineHelp() {
  return "Usage: vzr [options]\n"
         "\n"
         "  --port N=DEVICE  port N (1..9) of the selector is DEVICE, e.g. --port 1=/dev/ttyUSB0;\n"
         "                   repeatable. Without it, port N is the machine's N-th serial port.\n"
         "  --simulate       port 1 is a simulated monitor inside the program (no hardware "
         "needed)\n"
         "  --data-dir DIR   folder of the settings file and the material library\n"
         "                   (default: the folder that holds the program)\n"
         "  --help           this text\n";
}

}  // namespace vzr
