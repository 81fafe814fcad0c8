/*
 * Runs argument lists through parseCommandLine and checks the options or the failure message that
 * come back. A list goes in through a small helper; a test then asserts whether the result is ok
 * before it reads the monitor options or the failure. Accepted values, refused values and the
 * usage text are checked in separate tests, so a changed option can touch several of them. No
 * monitor is started here.
 */
#include "sim/command_line.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace vzr::sim {
namespace {

using namespace std::chrono_literals;

// Taken by value so that a test can pass a braced list. The vector is gone once this returns, but
// its views point at string literals, which stay valid.
Result<CommandLine> parse(std::vector<std::string_view> args) {
  return parseCommandLine(args);
}

TEST(SimCommandLine, DefaultsMatchTheMonitor) {
  const auto cl = parse({});
  ASSERT_TRUE(cl.ok());
  const MonitorOptions& m = cl->monitor;
  EXPECT_FALSE(cl->help);
  EXPECT_EQ(m.crystal.rate, 2.0);
  EXPECT_EQ(m.crystal.density, 1.0F);
  EXPECT_EQ(m.crystal.kcal, 1.75F);
  EXPECT_EQ(m.crystal.kgf, 100.0F);
  EXPECT_EQ(m.crystal.startHz, 6000000.0);
  EXPECT_FALSE(m.stopped);
  EXPECT_FALSE(m.silent);
  EXPECT_EQ(m.noiseHz, 0.0);
  EXPECT_EQ(m.hangUpAfter, 0ms);
  EXPECT_TRUE(m.link.empty());
  EXPECT_FALSE(m.seed.has_value());
}

// Mixes both spellings: the value as the next argument and the value after an equals sign. A
// --kcal of 0 must pass here, while -0.5 is refused below.
TEST(SimCommandLine, ReadsEveryOption) {
  const auto cl = parse({"--rate",
                         "3.5",
                         "--density=2.2",
                         "--kcal",
                         "0",
                         "--kgf",
                         "80",
                         "--start-freq",
                         "5000000",
                         "--stopped",
                         "--silent",
                         "--noise",
                         "4",
                         "--garbage",
                         "0.25",
                         "--short-frames=1",
                         "--hangup-after",
                         "1.5",
                         "--reattach-after",
                         "0.25",
                         "--link",
                         "/tmp/x y",
                         "--seed",
                         "42"});
  ASSERT_TRUE(cl.ok()) << cl.failure().message;
  const MonitorOptions& m = cl->monitor;
  EXPECT_EQ(m.crystal.rate, 3.5);
  EXPECT_EQ(m.crystal.density, 2.2F);
  EXPECT_EQ(m.crystal.kcal, 0.0F);
  EXPECT_EQ(m.crystal.kgf, 80.0F);
  EXPECT_EQ(m.crystal.startHz, 5000000.0);
  EXPECT_TRUE(m.stopped);
  EXPECT_TRUE(m.silent);
  EXPECT_EQ(m.noiseHz, 4.0);
  EXPECT_EQ(m.garbageFraction, 0.25);
  EXPECT_EQ(m.shortFrameFraction, 1.0);
  // Fractions of a second must survive the conversion: 1.5 gives 1500ms and 0.25 gives 250ms.
  EXPECT_EQ(m.hangUpAfter, 1500ms);
  EXPECT_EQ(m.reattachAfter, 250ms);
  EXPECT_EQ(m.link, "/tmp/x y");
  EXPECT_EQ(m.seed, 42U);
  EXPECT_TRUE(parse({"--help"})->help);
  EXPECT_TRUE(parse({"-h"})->help);
  EXPECT_TRUE(parse({"--version"})->version);
  EXPECT_FALSE(parse({"--help"})->version);
}

// Some refusals depend on more than a malformed number. --hangup-after refuses 0 although 0ms is
// the default, and --reattach-after is refused alone but accepted above beside --hangup-after. The
// two start frequencies lie outside the range a frame can carry, about 4689183 to 9378365 Hz.
TEST(SimCommandLine, RejectsWhatCannotBeServed) {
  struct Case {
    std::vector<std::string_view> args;
    std::string_view named;  // the message names the option or the argument
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"extra"}, "extra"},
      {{"--rate"}, "--rate"},
      {{"--rate", "fast"}, "--rate"},
      {{"--rate", "2x"}, "--rate"},
      {{"--rate", "-1"}, "--rate"},
      {{"--rate", "nan"}, "--rate"},
      {{"--rate="}, "--rate"},
      {{"--density", "0"}, "--density"},
      {{"--kgf", "0"}, "--kgf"},
      {{"--kcal", "-0.5"}, "--kcal"},
      {{"--start-freq", "4000000"}, "--start-freq"},
      {{"--start-freq", "9400000"}, "--start-freq"},
      {{"--noise", "-2"}, "--noise"},
      {{"--garbage", "1.5"}, "--garbage"},
      {{"--short-frames", "-0.1"}, "--short-frames"},
      {{"--hangup-after", "0"}, "--hangup-after"},
      {{"--reattach-after", "1"}, "--reattach-after"},
      {{"--link", ""}, "--link"},
      {{"--link"}, "--link"},
      {{"--seed", "-3"}, "--seed"},
      {{"--stopped=yes"}, "--stopped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    const auto cl = parse(c.args);
    ASSERT_FALSE(cl.ok());
    EXPECT_NE(cl.failure().message.find(c.named), std::string::npos) << cl.failure().message;
  }
}

// The list is kept by hand, so a new option has to be added here to be checked.
TEST(SimCommandLine, HelpNamesEveryOption) {
  const std::string text = usageText();
  for (const char* option : {"--rate", "--density", "--kcal", "--kgf", "--start-freq", "--stopped",
                             "--silent", "--noise", "--garbage", "--short-frames", "--hangup-after",
                             "--reattach-after", "--link", "--seed", "--help", "--version"}) {
    SCOPED_TRACE(option);
    EXPECT_NE(text.find(option), std::string::npos);
  }
}

}  // namespace
}  // namespace vzr::sim
