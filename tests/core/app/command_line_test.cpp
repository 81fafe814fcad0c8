/*
 * Checks how the program turns its command line into settings and when it reports a missing
 * display before any window exists. Most cases hand a list of arguments to parseCommandLine and
 * read either the filled result or the failure's message, so a successful parse must be asserted
 * before a field is used. The display check takes its environment as a lookup function, which lets
 * the cases run without touching the real environment.
 */
#include "app/command_line.h"

#include "base/version.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vzr {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, ReadsOurOptionsAndPassesTheToolkitsOver) {
  // Both spellings of --port land in the same map. The platform name is read as well as passed
  // over, because missingDisplay needs it later; -style, --reverse and -qwindowtitle with its
  // value "t" just must not fail the parse.
  auto cl = parseCommandLine({"--port", "1=/dev/ttyUSB0", "--port=2=/dev/pts/4", "-platform",
                              "offscreen", "--data-dir", "/tmp/x", "-style=fusion", "--reverse",
                              "-qwindowtitle", "t"});
  ASSERT_TRUE(cl.ok()) << cl.failure().message;
  EXPECT_EQ(cl->ports, (std::map<int, std::string>{{1, "/dev/ttyUSB0"}, {2, "/dev/pts/4"}}));
  EXPECT_EQ(cl->dataDir, "/tmp/x");
  EXPECT_EQ(cl->platform, "offscreen");
  EXPECT_FALSE(cl->simulate);

  // The "=" spelling accepts a value that begins with a dash, so "--data-dir=-odd" gives "-odd".
  // As a separate argument such a value is refused as a likely forgotten one.
  cl = parseCommandLine({"--simulate", "--port", "2=/dev/ttyS0", "--data-dir=-odd", "--help"});
  ASSERT_TRUE(cl.ok()) << cl.failure().message;
  EXPECT_TRUE(cl->simulate);
  EXPECT_TRUE(cl->help);
  EXPECT_EQ(cl->dataDir, "-odd");
}

TEST(CommandLine, VersionIsTheProjectsAndHelpExplainsEveryOption) {
  const auto cl = parseCommandLine({"--version"});
  ASSERT_TRUE(cl.ok());
  EXPECT_TRUE(cl->version);
  EXPECT_FALSE(cl->help);
  EXPECT_EQ(versionText(), "vzr " + std::string(kVersion) + "\n");
  EXPECT_NE(kVersion.find('.'), std::string_view::npos);
  // Each option the parser takes is explained, and parses on its own.
  const std::string help = commandLineHelp();
  // --station comes with --mqtt because the parser refuses a station without a broker. A new
  // option needs a row here and a line in the help.
  const std::vector<Args> options = {{"--port", "2=/dev/ttyS1"},
                                     {"--simulate"},
                                     {"--data-dir", "d"},
                                     {"-h"},
                                     {"--help"},
                                     {"--version"},
                                     {"--run-log", "d"},
                                     {"--mqtt", "h"},
                                     {"--station", "s", "--mqtt", "h"},
                                     {"--crystal-blank", "6e6"},
                                     {"--crystal-end", "5e6"},
                                     {"--alert-at", "90"}};
  for (const Args& o : options) {
    SCOPED_TRACE(o.front());
    EXPECT_TRUE(parseCommandLine(o).ok());
    // The leading space keeps "-h" from being found inside "--help", where a second dash stands
    // before the h.
    EXPECT_NE(help.find(" " + o.front()), std::string::npos) << help;
  }
  // Where the data files live without --data-dir is told too.
  EXPECT_NE(help.find("~/.local/share/vzr"), std::string::npos);
}

TEST(CommandLine, ErrorsSayWhatIsWrong) {
  // The messages are compared whole, so a change of wording must be made here too. Port numbers
  // are a single digit from 1 to 9: "0=" and "12=" get the same message as an empty device.
  struct Case {
    Args args;
    const char* message;
  } cases[] = {
      {{"--bogus"}, "unknown option \"--bogus\" (see --help)"},
      {{"-x"}, "unknown option \"-x\" (see --help)"},
      {{"--reverse=1"}, "unknown option \"--reverse=1\" (see --help)"},
      {{"--port"}, "--port needs a value"},
      {{"--data-dir"}, "--data-dir needs a value"},
      {{"--data-dir", "--simulate"}, "--data-dir needs a value, not the option \"--simulate\""},
      {{"--port", "-platform", "offscreen"}, "--port needs a value, not the option \"-platform\""},
      {{"--data-dir="}, "--data-dir needs a folder"},
      {{"--port", "0=/dev/x"}, "--port expects N=DEVICE with N from 1 to 9, got \"0=/dev/x\""},
      {{"--port", "1="}, "--port expects N=DEVICE with N from 1 to 9, got \"1=\""},
      {{"--port", "12=/dev/x"}, "--port expects N=DEVICE with N from 1 to 9, got \"12=/dev/x\""},
      {{"--port", "3=/dev/a", "--port=3=/dev/b"}, "port 3 is given twice"},
      {{"--port", "1=/dev/ttyS0", "--simulate"},
       "--simulate takes port 1 for the simulated monitor; --port 1=/dev/ttyS0 cannot be given "
       "with it"},
      {{"-platform"}, "-platform needs a value"},
  };
  for (const auto& c : cases) {
    std::string all;
    for (const auto& a : c.args) all += a + " ";
    SCOPED_TRACE(all);
    const auto cl = parseCommandLine(c.args);
    ASSERT_FALSE(cl.ok());
    EXPECT_EQ(cl.failure().message, c.message);
  }
}

TEST(CommandLine, MissingDisplayIsToldBeforeTheToolkitStarts) {
  // An empty DISPLAY counts as none. In a list such as "wayland;xcb" one usable entry is enough,
  // so DISPLAY ":1" satisfies it, and a platform from the command line outranks QT_QPA_PLATFORM.
  struct Case {
    const char* platformArg;
    std::map<std::string, std::string> env;
    bool missing;
  } cases[] = {
      {"", {}, true},
      {"", {{"DISPLAY", ":0"}}, false},
      {"", {{"DISPLAY", ""}}, true},
      {"", {{"WAYLAND_DISPLAY", "wayland-0"}}, false},
      {"", {{"QT_QPA_PLATFORM", "offscreen"}}, false},
      {"", {{"QT_QPA_PLATFORM", "xcb"}}, true},
      {"", {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":1"}}, false},
      {"", {{"QT_QPA_PLATFORM", "wayland-egl"}}, true},
      {"offscreen", {}, false},
      {"vnc:size=800x600", {}, false},
      {"xcb", {{"QT_QPA_PLATFORM", "offscreen"}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.platformArg) + " / " + std::to_string(c.env.size()));
    CommandLine cl;
    cl.platform = c.platformArg;
    // An unset variable gives nullopt and an empty one gives "", so missingDisplay sees the
    // difference and has to treat both as no display.
    const auto env = [&](const char* name) -> std::optional<std::string> {
      const auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
#ifdef _WIN32
    // Windows always has its desktop to show the window on.
    EXPECT_FALSE(missingDisplay(cl, env).has_value());
#else
    EXPECT_EQ(missingDisplay(cl, env).has_value(), c.missing);
#endif
  }
}

}  // namespace
}  // namespace vzr
