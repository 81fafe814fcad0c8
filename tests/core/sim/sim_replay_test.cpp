/*
 * Checks how a run log is played back as a crystal, and how the replay options parse. Replay is
 * given logged points and a lead-in in seconds, then asked for its frequency and oscillation at
 * chosen times, so no clock or monitor is involved. Frequencies are interpolated between points,
 * while the oscillation flag changes in steps. Outside the log, the first or last point holds.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "sim/command_line.h"
#include "sim/replay.h"

namespace vzr::sim {
namespace {

// Time 0 is the first logged second, here 80. A missing second is bridged by a straight line: time
// 2.0 is second 82, halfway from 5999990 to 5999950, which gives 5999970.
TEST(SimReplay, FollowsTheLoggedSecondsAtTheirPace) {
  // A run log that begins at second 80 (a run that went on) and misses second 82.
  const Replay r({{80, 6000000.0}, {81, 5999990.0}, {83, 5999950.0}}, 0.0);
  struct Case {
    double at;
    double hz;
  } cases[] = {
      {-1.0, 6000000.0}, {0.0, 6000000.0},  {0.5, 5999995.0}, {1.0, 5999990.0},
      {2.0, 5999970.0},  {2.75, 5999955.0}, {3.0, 5999950.0}, {100.0, 5999950.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_DOUBLE_EQ(r.frequencyAt(c.at), c.hz);
  }
  EXPECT_DOUBLE_EQ(r.lengthSeconds(), 3.0);

  // The lead-in holds the first frequency for 10 seconds and counts towards the length: 10 + 1 =
  // 11. At 10.5 the log is half a second in, so half of the 1000 Hz drop has happened.
  const Replay delayed({{0, 6000000.0}, {1, 5999000.0}}, 10.0);
  EXPECT_DOUBLE_EQ(delayed.frequencyAt(9.9), 6000000.0);
  EXPECT_DOUBLE_EQ(delayed.frequencyAt(10.5), 5999500.0);
  EXPECT_DOUBLE_EQ(delayed.lengthSeconds(), 11.0);

  // With a single point there is nothing to interpolate, so its frequency holds throughout.
  const Replay single({{5, 5900000.0}}, 0.0);
  EXPECT_DOUBLE_EQ(single.frequencyAt(0.0), 5900000.0);
  EXPECT_DOUBLE_EQ(single.frequencyAt(7.0), 5900000.0);
}

// A point's flag holds until the next point is reached: 0.99 still has the state of second 80, and
// 1.0 takes that of 81.
TEST(SimReplay, TheOscillationStepsWithTheLoggedSeconds) {
  // Not oscillating in the logged seconds 81 and 82 (the monitor fell silent
  // or the crystal stopped), again from 83.
  const Replay r({{80, 6000000.0, true},
                  {81, 5999990.0, false},
                  {82, 5999990.0, false},
                  {83, 5999950.0, true}},
                 0.0);
  struct Case {
    double at;
    bool oscillating;
  } cases[] = {{-1.0, true}, {0.0, true},   {0.99, true}, {1.0, false},
               {2.5, false}, {2.99, false}, {3.0, true},  {100.0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_EQ(r.oscillatingAt(c.at), c.oscillating);
  }
  // Before a log that begins without oscillation, through its lead-in, and
  // after one that ends so.
  const Replay quiet({{0, 6000000.0, false}, {1, 5999000.0, true}, {2, 5998000.0, false}}, 10.0);
  EXPECT_FALSE(quiet.oscillatingAt(0.0));
  EXPECT_FALSE(quiet.oscillatingAt(10.9));
  EXPECT_TRUE(quiet.oscillatingAt(11.0));
  EXPECT_FALSE(quiet.oscillatingAt(12.0));
  EXPECT_FALSE(quiet.oscillatingAt(1e9));
}

// The test creates no run.csv, so parsing must succeed without the file being there.
TEST(SimReplay, OptionsGoWithTheFaultsButNotWithTheCrystal) {
  std::vector<std::string_view> args{"--replay", "run.csv", "--replay-delay=2.5", "--noise", "3",
                                     "--link",   "/tmp/m"};
  auto cl = parseCommandLine(args);
  ASSERT_TRUE(cl.ok()) << cl.failure().message;
  EXPECT_EQ(cl->replayFile, "run.csv");
  EXPECT_EQ(cl->replayLeadIn, 2.5);
  EXPECT_EQ(cl->monitor.noiseHz, 3.0);

  // Messages are compared whole, so rewording one breaks its case. The crystal options are tried
  // on either side of --replay, since the conflict must be found in both orders.
  struct Case {
    std::vector<std::string_view> args;
    const char* message;
  } cases[] = {
      {{"--replay"}, "--replay needs a value"},
      {{"--replay", ""}, "invalid value '' for --replay: expected a run log file"},
      {{"--replay", "a.csv", "--rate", "3"},
       "--replay plays the logged frequencies; --rate cannot be given with it"},
      {{"--start-freq", "5900000", "--replay", "a.csv"},
       "--replay plays the logged frequencies; --start-freq cannot be given with it"},
      {{"--replay-delay", "1"}, "--replay-delay needs --replay"},
      {{"--replay", "a.csv", "--replay-delay", "-1"},
       "invalid value '-1' for --replay-delay: expected a number of seconds of 0 or more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto bad = parseCommandLine(c.args);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.failure().message, c.message);
  }
  EXPECT_NE(usageText().find("--replay FILE"), std::string::npos);
}

}  // namespace
}  // namespace vzr::sim
