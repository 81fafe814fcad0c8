/*
 * Turns the program's arguments into a CommandLine, supplies the help and version texts, and
 * decides before a window is made whether there is a display to show it on. Parsing goes through
 * the arguments once from left to right, hands structured values to parsers declared elsewhere,
 * and gives up at the first fault with a message for the user. Rules that tie two options together
 * are checked after the last argument. The display check then uses the platform name that parsing
 * kept, and reads the environment through a function its caller passes in. Nothing is kept between
 * calls.
 */
#include "app/command_line.h"

#include <algorithm>
#include <array>

#include "base/version.h"
#include "link/port_map.h"

namespace vzr {
namespace {

// The toolkit's own options, taken with one dash or two. Those that take a
// value take the next argument, or their value after "=".
constexpr std::array<std::string_view, 18> kToolkitValueOptions{
    "platform",        "platformpluginpath",
    "platformtheme",   "plugin",
    "qwindowgeometry", "qwindowicon",
    "qwindowtitle",    "session",
    "display",         "geometry",
    "style",           "stylesheet",
    "qmljsdebugger",   "name",
    "title",           "visual",
    "dialogs",         "fontengine"};
// These stand alone: parsing accepts them only without "=", so "-sync" passes and "-sync=1" ends
// as an unknown option.
constexpr std::array<std::string_view, 5> kToolkitFlags{"reverse", "widgetcount", "nograb",
                                                        "dograb", "sync"};

// An empty name matches nothing as long as neither list holds an empty entry; parsing relies on
// that for arguments toolkitName finds no name in.
bool contains(auto const& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The name of a toolkit option without its dashes and any "=value", or empty.
std::string_view toolkitName(std::string_view a) {
  // The length test comes first because the next line reads a[1]. A lone "-" therefore has no
  // name.
  if (a.size() < 2 || a[0] != '-') return {};
  a.remove_prefix(a[1] == '-' ? 2 : 1);
  // Without "=" find gives npos and substr keeps the whole rest. "--platform=xcb" loses two
  // dashes, then everything from the "=", leaving "platform". The result points into the caller's
  // string and is valid only as long as that is.
  return a.substr(0, a.find('='));
}

}  // namespace

// Expects the arguments without the program's name, since a bare word that is not some option's
// value is refused as unknown. An option given again replaces its earlier value, except --port,
// which refuses the same port number twice.
Result<CommandLine> parseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  // An index and not a range loop, because an option that takes the next argument moves i past it.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The value of an option: after "=", or the next argument unless that is
    // an option itself (a forgotten value must not swallow the next option).
    const auto value = [&](std::string_view name) -> Result<std::string> {
      // Only the first "=" separates: "--port=1=/dev/ttyUSB0" gives "1=/dev/ttyUSB0".
      // "--data-dir=" gives an empty value and counts as success, so options that cannot use one
      // test for it themselves.
      const std::string prefix = std::string(name) + "=";
      if (a.rfind(prefix, 0) == 0) return a.substr(prefix.size());
      // An empty argument is accepted as a value, and must be tested for before its first
      // character is read. A value that begins with a dash can only be given after "=".
      if (i + 1 < args.size() && (args[i + 1].empty() || args[i + 1][0] != '-')) return args[++i];
      if (i + 1 < args.size())
        return Failure{
            0, std::string(name) + " needs a value, not the option \"" + args[i + 1] + "\""};
      return Failure{0, std::string(name) + " needs a value"};
    };
    // Matches the whole name or the name followed by "=", so "--ports" is not taken for "--port".
    // It tests a, which stays bound to the option's own argument even after value() has moved i
    // on.
    const auto is = [&](std::string_view name) {
      return a == name || a.rfind(std::string(name) + "=", 0) == 0;
    };
    if (a == "--help" || a == "-h") {
      // Only noted here; reading goes on, so a bad option after --help still makes the whole parse
      // fail.
      cl.help = true;
    } else if (a == "--version") {
      cl.version = true;
    } else if (a == "--simulate") {
      cl.simulate = true;
    } else if (is("--port")) {
      auto v = value("--port");
      if (!v) return v.failure();
      auto entry = parsePortOption(*v);
      if (!entry) return entry.failure();
      // Has to come before the assignment below, which would silently replace the first device.
      if (cl.ports.count(entry->first) != 0)
        return Failure{0, "port " + std::to_string(entry->first) + " is given twice"};
      cl.ports[entry->first] = entry->second;
    } else if (is("--data-dir")) {
      auto v = value("--data-dir");
      if (!v) return v.failure();
      if (v->empty()) return Failure{0, "--data-dir needs a folder"};
      cl.dataDir = *v;
    } else if (is("--run-log")) {
      auto v = value("--run-log");
      if (!v) return v.failure();
      if (v->empty()) return Failure{0, "--run-log needs a folder"};
      cl.extras.runLogDir = *v;
    } else if (is("--mqtt")) {
      auto v = value("--mqtt");
      if (!v) return v.failure();
      auto target = parseMqttTarget(*v);
      if (!target) return target.failure();
      cl.extras.mqtt = *target;
    } else if (is("--station")) {
      auto v = value("--station");
      if (!v) return v.failure();
      if (Status st = checkStation(*v); !st) return st.failure();
      cl.extras.station = *v;
    } else if (is("--modbus")) {
      auto v = value("--modbus");
      if (!v) return v.failure();
      auto endpoint = parseModbusEndpoint(*v);
      if (!endpoint) return endpoint.failure();
      cl.extras.modbus = *endpoint;
    } else if (is("--crystal-blank") || is("--crystal-end") || is("--crystal-new-margin")) {
      // value() needs the exact name to find the "=" form and to word its message, so the one that
      // matched is picked out first. The same tests choose the field to set further down.
      const char* name = is("--crystal-blank") ? "--crystal-blank"
                         : is("--crystal-end") ? "--crystal-end"
                                               : "--crystal-new-margin";
      auto v = value(name);
      if (!v) return v.failure();
      const auto hz = frequencySetting(*v);
      if (!hz)
        return Failure{
            0, std::string(name) + " expects a frequency in Hz above 0, got \"" + *v + "\""};
      (is("--crystal-blank") ? cl.extras.crystalBlankHz
       : is("--crystal-end") ? cl.extras.crystalEndHz
                             : cl.extras.crystalNewMarginHz) = *hz;
    } else if (is("--alert-at")) {
      auto v = value("--alert-at");
      if (!v) return v.failure();
      const auto percent = alertPercentSetting(*v);
      if (!percent)
        return Failure{
            0,
            "--alert-at expects a whole percent of the threshold from 1 to 99, got \"" + *v + "\""};
      cl.extras.alertPercent = *percent;
    } else if (const std::string_view name = toolkitName(a); contains(kToolkitValueOptions, name)) {
      std::string v;
      if (const auto eq = a.find('='); eq != std::string::npos) {
        v = a.substr(eq + 1);
      } else if (i + 1 < args.size()) {
        // Unlike value(), this takes the next argument even when it begins with a dash. In both
        // forms name still points into a, which moving i leaves untouched.
        v = args[++i];
      } else {
        return Failure{0, a + " needs a value"};
      }
      // The other toolkit values are read only to step over them; the platform is kept because
      // missingDisplay needs it.
      if (name == "platform") cl.platform = v;
    } else if (contains(kToolkitFlags, toolkitName(a)) && a.find('=') == std::string::npos) {
      // Left to the toolkit.
    } else {
      return Failure{0, "unknown option \"" + a + "\" (see --help)"};
    }
  }
  // These checks wait for the end so that the order of the options does not matter. The two
  // frequencies are compared only when both were given here, and equal ones are refused too.
  if (cl.extras.crystalBlankHz && cl.extras.crystalEndHz &&
      !(*cl.extras.crystalBlankHz > *cl.extras.crystalEndHz))
    return Failure{0, "--crystal-blank must be above --crystal-end"};
  // The station only names the topics of the live values.
  if (cl.extras.station && !cl.extras.mqtt) return Failure{0, "--station needs --mqtt"};
  if (cl.simulate && cl.ports.count(1) != 0)
    return Failure{0, "--simulate takes port 1 for the simulated monitor; --port 1=" +
                          cl.ports.at(1) + " cannot be given with it"};
  return cl;
}

// One literal joined from many, so each line carries its own line break. The limits and defaults
// quoted are plain text that nothing ties to the parsers: a changed range, such as the 1 to 99 of
// --alert-at, has to be changed here by hand as well.
std::string commandLineHelp() {
  return "Usage: vzr [OPTION]...\n"
         "Companion of the VZR-40/50 quartz-crystal thickness monitor: polls the monitor\n"
         "on a serial line (19200 baud, 8N1), shows thickness and rate, keeps the layer\n"
         "program.\n"
         "\n"
         "  --port N=DEVICE  port N (1..9) of the selector is DEVICE, e.g. --port 1=/dev/ttyUSB0;\n"
         "                   repeatable, each N once. Without it, port N is the machine's N-th\n"
         "                   serial port (COMn on Windows).\n"
         "  --simulate       port 1 is a simulated monitor inside the program (no hardware\n"
         "                   needed); not together with --port 1=...\n"
         "  --data-dir DIR   folder of the settings file RIX.ini, the material library\n"
         "                   lib_material_vzr50.lmt and its pictures, used as it is\n"
         "  -h, --help       show this text and exit\n"
         "  --version        show the version and exit\n"
         "\n"
         "Additions (off unless asked for; also set in vzr-extras.ini in the data folder,\n"
         "as run_log, mqtt, station, crystal_blank_hz, crystal_end_hz,\n"
         "crystal_new_margin_hz, alert_at, modbus = VALUE lines; the command line\n"
         "wins):\n"
         "  --run-log DIR    write every second of every run to a CSV file per run in DIR:\n"
         "                   date_time,elapsed_s,layer,material,frequency_hz,thickness_a,\n"
         "                   rate_a_per_s,oscillating,frame_age_ms; named like\n"
         "                   20260314T101500Z_layer003_TiO2.csv; and in DIR/runs.csv one\n"
         "                   line per stop of a run and per threshold alert, a PNG of\n"
         "                   both plots beside each run's file at its stop, and the\n"
         "                   summary of a run cut short by a crash at the next start\n"
         "  --mqtt HOST[:PORT]\n"
         "                   publish each frame as JSON to an MQTT broker (port 1883 by\n"
         "                   default, 8883 with TLS) on vzr/STATION/live, with a retained\n"
         "                   online/offline on vzr/STATION/status. A user name, a file\n"
         "                   holding the password and a CA file for TLS are given in\n"
         "                   vzr-extras.ini only (mqtt_user, mqtt_password_file,\n"
         "                   mqtt_ca_file), never on the command line\n"
         "  --station NAME   the STATION of the topics (default: vzr); only with --mqtt\n"
         "  --modbus [ADDRESS:]PORT\n"
         "                   serve the live values read-only as a Modbus TCP server (input\n"
         "                   and holding registers, map in modbus.md of the documentation)\n"
         "                   on 127.0.0.1, or on the IPv4 ADDRESS given (0.0.0.0: every\n"
         "                   network). Modbus has no authentication: whoever reaches the\n"
         "                   port reads the values\n"
         "  --crystal-blank HZ, --crystal-end HZ\n"
         "                   frequencies of a fresh crystal and of one at the end of its\n"
         "                   life, for the remaining life shown in the frequency's tooltip\n"
         "                   (default: 6000000 and 5000000)\n"
         "  --crystal-new-margin HZ\n"
         "                   a crystal is taken as new (its layers and thickness counted\n"
         "                   from zero) when, outside a run, its frequency rises to within\n"
         "                   HZ of the blank frequency (default: 2 % of the span from the\n"
         "                   end of life to the blank, 20000)\n"
         "  --alert-at P     when the thickness of a running layer reaches P % (1..99) of\n"
         "                   its threshold, the threshold display turns amber, at 100 %\n"
         "                   red, and the bell sounds once at each (with --mqtt also an\n"
         "                   event on vzr/STATION/event)\n"
         "\n"
         "Without --data-dir the data files live beside the program when its folder can\n"
         "be written (a portable folder). Otherwise, as for an installed package, they\n"
         "live in the per-user data folder (~/.local/share/vzr, on Windows\n"
         "%APPDATA%\\vzr), filled on the first start from the shipped defaults\n"
         "(/usr/share/vzr) or from the program's folder; files already there are kept.\n"
         "One program per data folder: while one runs (it holds a lock on vzr.lock\n"
         "there), a second start on the same folder is refused before it opens a port;\n"
         "two monitors on one computer need two data folders (--data-dir).\n"
         "\n"
         "The toolkit's own options (-platform offscreen, -style fusion, ...) are accepted too.\n"
         "\n"
         "Exit status: 0 after a normal exit, 1 when another program uses the data folder,\n"
         "the simulated monitor cannot be made or K could not be kept at an exit by signal,\n"
         "2 on a bad option or without a display.\n";
}

std::string versionText() {
  return "vzr " + std::string(kVersion) + "\n";
}

// Returns the message to show, or nothing when the start may go on. The command line's platform
// goes before QT_QPA_PLATFORM. With neither, one of the two display variables is enough.
std::optional<std::string> missingDisplay(
    const CommandLine& cl, const std::function<std::optional<std::string>(const char*)>& env) {
#ifdef _WIN32
  (void)cl;
  (void)env;
  return std::nullopt;
#else
  std::string platform = cl.platform;
  if (platform.empty()) platform = env("QT_QPA_PLATFORM").value_or("");
  // A list such as "wayland;xcb" is tried in order: it is enough that one works.
  const auto set = [&](const char* name) {
    // A variable that is set but empty counts as not set.
    const auto v = env(name);
    return v && !v->empty();
  };
  const bool x11 = set("DISPLAY");
  const bool wayland = set("WAYLAND_DISPLAY");
  if (platform.empty()) {
    if (x11 || wayland) return std::nullopt;
  } else {
    std::size_t start = 0;
    for (;;) {
      const auto end = platform.find(';', start);
      // For the last name end is npos; the count is then larger than what is left, and substr
      // stops at the end of the string.
      const std::string name = platform.substr(start, end - start);
      // Drops options after a colon, so "xcb:name=value" is judged as "xcb".
      const std::string base = name.substr(0, name.find(':'));
      // xcb needs DISPLAY, and names beginning with "wayland" need WAYLAND_DISPLAY. Another name,
      // such as offscreen, is taken to need neither, and an empty entry does not count. With only
      // DISPLAY set, "wayland;xcb" fails on its first name and passes on its second.
      if (base == "xcb" ? x11 : (base.rfind("wayland", 0) == 0 ? wayland : !base.empty()))
        return std::nullopt;
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return "no display to show the window on: DISPLAY is not set. Start the program on the "
         "desktop, under xvfb-run, or with -platform offscreen";
#endif
}

}  // namespace vzr
