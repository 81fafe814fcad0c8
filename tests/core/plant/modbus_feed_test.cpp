/*
 * Drives the feed that turns monitor and run events into Modbus registers, and the board on which
 * it posts them for another thread. Each test calls the feed's event methods, then takes the
 * newest registers off the board and decodes them. Events that change nothing a client could see
 * must leave the board without a new post, so an empty take is a result in itself. Values, counter
 * and status bits move independently: a silence changes status but neither the counter nor the
 * measured values. The last test leaves the feed out and runs a board between two real threads.
 */
#include "plant/modbus_feed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

namespace vzr {
namespace {

namespace reg = modbus_reg;
namespace bit = modbus_status;

// Member order matters: the feed is built from the board and from lambdas that use the flag and
// the list, so those are declared before it and outlive it.
class ModbusFeedTest : public ::testing::Test {
 protected:
  ModbusBoard board;
  bool logFull = false;
  // Records the frequencies passed to the life function, so a test can prove when it was not
  // called.
  std::vector<double> lifeAskedFor;
  ModbusFeed feed{board,
                  {[this](double hz) {
                     lifeAskedFor.push_back(hz);
                     return hz / 100000.0;
                   },
                   [this] { return logFull; }},
                  "1.2.3"};
  // The edition last taken. takeNewer moves it on, so a second take without a post between returns
  // nothing.
  std::uint64_t seen = 0;

  // The registers as the server's thread would take them, or none when
  // nothing new was posted.
  std::optional<ModbusRegisters> taken() {
    ModbusRegisters r{};
    if (!board.takeNewer(seen, r)) return std::nullopt;
    return r;
  }
  static float floatAt(const ModbusRegisters& r, int at) {
    // A 32-bit value lies in two registers, high word first.
    const std::uint32_t bits =
        std::uint32_t{r[static_cast<std::size_t>(at)]} << 16 | r[static_cast<std::size_t>(at) + 1];
    float f = 0;
    // Copying the bytes reinterprets the bits without breaking the aliasing rules.
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  static std::uint32_t counter(const ModbusRegisters& r) {
    return std::uint32_t{r[reg::kFrameCounter]} << 16 | r[reg::kFrameCounter + 1];
  }
  // 250.5 and 1.25 are exact in single precision, so they survive the registers unchanged. The
  // endpoint is left empty; tests that need a time to go fill it in.
  static FrameReport frame(double hz, bool oscillating) {
    FrameReport f;
    f.frequencyHz = hz;
    f.oscillating = oscillating;
    f.thicknessA = 250.5;
    f.rateAps = 1.25;
    f.layer = 4;
    f.running = true;
    f.thresholdA = 900;
    return f;
  }
};

TEST_F(ModbusFeedTest, BeforeAnyFrameNothingIsKnownAndNoResponseIsSet) {
  const auto r = taken();
  ASSERT_TRUE(r);
  for (int at : {reg::kFrequencyHz, reg::kThicknessA, reg::kRateAps, reg::kToGoA,
                 reg::kCrystalLifePercent}) {
    SCOPED_TRACE(at);
    // NaN compares unequal even to itself, so isnan is the only usable check.
    EXPECT_TRUE(std::isnan(floatAt(*r, at)));
  }
  EXPECT_EQ((*r)[reg::kStatus], bit::kNoResponse);
  EXPECT_EQ(counter(*r), 0U);
  // An integer register has no NaN; an unknown frequency reads 0 there.
  EXPECT_EQ((*r)[reg::kFrequencyCentiHz + 1], 0);
  EXPECT_EQ((*r)[reg::kVersionMinor], 2);
  EXPECT_FALSE(taken());  // nothing new since
}

TEST_F(ModbusFeedTest, EachFrameMovesTheCounterAndCarriesItsValues) {
  FrameReport f = frame(5990000.0, true);
  // Consistent with the frame: 900 - 250.5 = 649.5 to go, and 649.5 / 1.25 = 519.6 seconds.
  f.endpoint.toGoA = 649.5;
  f.endpoint.secondsAtRate = 519.6;
  feed.portChanged(true);
  feed.frameDecoded(f);
  // Two events came before this take; only the latest state is handed over, holding the effect of
  // both.
  auto r = taken();
  ASSERT_TRUE(r);
  EXPECT_EQ(counter(*r), 1U);
  EXPECT_EQ(floatAt(*r, reg::kFrequencyHz), 5990000.0F);
  EXPECT_EQ(floatAt(*r, reg::kThicknessA), 250.5F);
  EXPECT_EQ(floatAt(*r, reg::kRateAps), 1.25F);
  EXPECT_EQ(floatAt(*r, reg::kThresholdA), 900.0F);
  EXPECT_EQ(floatAt(*r, reg::kToGoA), 649.5F);
  EXPECT_EQ(floatAt(*r, reg::kSecondsAtRate), 519.6F);
  // The mean-rate figure was not set above, and an absent figure travels as NaN, not as 0.
  EXPECT_TRUE(std::isnan(floatAt(*r, reg::kSecondsAtMeanRate)));
  EXPECT_EQ(floatAt(*r, reg::kCrystalLifePercent), 59.9F);
  EXPECT_EQ((*r)[reg::kLayer], 4);
  EXPECT_EQ((*r)[reg::kStatus], bit::kOscillating | bit::kRunning | bit::kPortOpen);

  // The time to go goes with the run.
  f.running = false;
  f.endpoint = {};
  feed.frameDecoded(f);
  r = taken();
  ASSERT_TRUE(r);
  EXPECT_EQ(counter(*r), 2U);
  EXPECT_TRUE(std::isnan(floatAt(*r, reg::kToGoA)));
  EXPECT_EQ((*r)[reg::kStatus], bit::kOscillating | bit::kPortOpen);
}

TEST_F(ModbusFeedTest, TheLifeStaysThatOfTheLastOscillatingFrame) {
  feed.frameDecoded(frame(5800000.0, true));
  feed.frameDecoded(frame(0.0, false));
  const auto r = taken();
  ASSERT_TRUE(r);
  // One call for two frames: the second does not oscillate, so its 0 Hz must not be turned into a
  // life of 0 percent.
  EXPECT_EQ(lifeAskedFor, std::vector<double>{5800000.0});
  EXPECT_EQ(floatAt(*r, reg::kCrystalLifePercent), 58.0F);
  EXPECT_EQ(floatAt(*r, reg::kFrequencyHz), 0.0F);
  EXPECT_EQ((*r)[reg::kStatus] & bit::kOscillating, 0);
}

TEST_F(ModbusFeedTest, ASilenceKeepsTheValuesAndSaysNoResponseUntilTheNextFrame) {
  feed.portChanged(true);
  feed.frameDecoded(frame(5990000.0, true));
  (void)taken();
  feed.monitorSilent();
  auto r = taken();
  ASSERT_TRUE(r);
  // Silence drops the oscillating bit, since nothing confirms it any more, but keeps the running
  // bit: the run has not been stopped.
  EXPECT_EQ((*r)[reg::kStatus], bit::kRunning | bit::kPortOpen | bit::kNoResponse);
  EXPECT_EQ(counter(*r), 1U);
  EXPECT_EQ(floatAt(*r, reg::kFrequencyHz), 5990000.0F);

  feed.portChanged(false);
  r = taken();
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[reg::kStatus], bit::kRunning | bit::kNoResponse);

  feed.portChanged(true);
  feed.frameDecoded(frame(5990000.0, true));
  r = taken();
  ASSERT_TRUE(r);
  // The frame, not the reopened port, is what ends the no-response state.
  EXPECT_EQ((*r)[reg::kStatus], bit::kOscillating | bit::kRunning | bit::kPortOpen);
  EXPECT_EQ(counter(*r), 2U);
}

// A run whose monitor falls silent: once its last frame is more than a
// second old, the time to go is NaN and the stale bit set, the rest of the
// frame's values kept; the next frame brings both back.
TEST_F(ModbusFeedTest, ARunSilentForMoreThanASecondHasNoTimeToGoUntilTheNextFrame) {
  FrameReport f = frame(5990000.0, true);
  f.endpoint = {649.5, 519.6, 500.25, 250.75};
  feed.portChanged(true);
  feed.frameDecoded(f);
  (void)taken();
  // Only the age is filled in; the measured values checked later must therefore come from the last
  // frame.
  const auto second = [](std::optional<std::int64_t> ageMs) {
    RunSampleReport r;
    r.frameAgeMs = ageMs;
    return r;
  };
  const int figures[] = {reg::kToGoA, reg::kSecondsAtRate, reg::kSecondsAtMeanRate,
                         reg::kThicknessWhenShownA};
  // The limit is exclusive: 1000 ms is still fresh, 1100 ms is stale.
  feed.secondTaken(second(1000));
  EXPECT_FALSE(taken());  // fresh enough: nothing new

  feed.secondTaken(second(1100));
  auto r = taken();
  ASSERT_TRUE(r);
  for (const int at : figures) {
    SCOPED_TRACE(at);
    EXPECT_TRUE(std::isnan(floatAt(*r, at)));
  }
  EXPECT_EQ(floatAt(*r, reg::kThicknessA), 250.5F);
  EXPECT_EQ(floatAt(*r, reg::kThresholdA), 900.0F);
  EXPECT_EQ(counter(*r), 1U);
  EXPECT_EQ((*r)[reg::kStatus], bit::kOscillating | bit::kRunning | bit::kPortOpen | bit::kStale);
  // Staleness is posted when it begins, not again with each further second.
  feed.secondTaken(second(2100));
  EXPECT_FALSE(taken());  // still stale: nothing new
  feed.monitorSilent();
  r = taken();
  ASSERT_TRUE(r);
  // The two bits are separate: stale comes from the age of the frame, no response from the
  // monitor's silence, and neither clears the other.
  EXPECT_EQ((*r)[reg::kStatus], bit::kRunning | bit::kPortOpen | bit::kNoResponse | bit::kStale);
  EXPECT_TRUE(std::isnan(floatAt(*r, reg::kToGoA)));

  feed.frameDecoded(f);
  r = taken();
  ASSERT_TRUE(r);
  EXPECT_EQ(floatAt(*r, reg::kToGoA), 649.5F);
  EXPECT_EQ(floatAt(*r, reg::kSecondsAtRate), 519.6F);
  EXPECT_EQ(floatAt(*r, reg::kSecondsAtMeanRate), 500.25F);
  EXPECT_EQ(floatAt(*r, reg::kThicknessWhenShownA), 250.75F);
  EXPECT_EQ((*r)[reg::kStatus], bit::kOscillating | bit::kRunning | bit::kPortOpen);
  EXPECT_EQ(counter(*r), 2U);

  // Stopped before the silence was a second old: no run, no time to go,
  // though no frame comes to say so.
  feed.runStopped({});
  r = taken();
  ASSERT_TRUE(r);
  for (const int at : figures) {
    SCOPED_TRACE(at);
    EXPECT_TRUE(std::isnan(floatAt(*r, at)));
  }
  EXPECT_EQ((*r)[reg::kStatus] & bit::kStale, 0);
  // Stopped while stale: the bit goes with the run.
  feed.frameDecoded(f);
  feed.secondTaken(second(5000));
  // The take also consumes the post, so the one after runStopped is known to be new.
  EXPECT_EQ((*taken())[reg::kStatus] & bit::kStale, bit::kStale);
  feed.runStopped({});
  r = taken();
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[reg::kStatus] & bit::kStale, 0);
  EXPECT_TRUE(std::isnan(floatAt(*r, reg::kToGoA)));
}

TEST_F(ModbusFeedTest, TheLogFullBitFollowsTheLogAtEachReport) {
  feed.frameDecoded(frame(5990000.0, true));
  EXPECT_EQ((*taken())[reg::kStatus] & bit::kLogFull, 0);
  // Changing the flag posts nothing by itself; the feed asks for it when the next event makes it
  // post.
  logFull = true;
  feed.frameDecoded(frame(5990000.0, true));
  EXPECT_EQ((*taken())[reg::kStatus] & bit::kLogFull, bit::kLogFull);
  feed.monitorSilent();
  EXPECT_EQ((*taken())[reg::kStatus] & bit::kLogFull, bit::kLogFull);
  logFull = false;  // the log cleared
  feed.frameDecoded(frame(5990000.0, true));
  EXPECT_EQ((*taken())[reg::kStatus] & bit::kLogFull, 0);
}

// The server's thread reads while the user-interface thread posts: every
// copy it gets is one whole post, and editions only go forward.
TEST(ModbusBoard, AReaderNeverGetsHalfOfOnePostAndHalfOfAnother) {
  ModbusBoard board;
  // Reserved as the end mark: k % 0xFFFF runs from 0 to 0xFFFE, so an ordinary post never looks
  // like the last.
  constexpr std::uint16_t kLast = 0xFFFF;
  std::atomic<bool> enough{false};
  std::thread writer([&] {
    ModbusRegisters r{};
    for (std::uint32_t k = 0; !enough.load(); ++k) {
      // All words of a post are equal, so a copy mixed from two posts shows up as words that
      // differ.
      r.fill(static_cast<std::uint16_t>(k % kLast));
      board.post(r);
    }
    r.fill(kLast);
    board.post(r);
  });
  std::uint64_t seen = 0;
  std::uint64_t lastSeen = 0;
  ModbusRegisters r{};
  std::size_t torn = 0;
  std::size_t copies = 0;
  while (r[0] != kLast) {
    if (!board.takeNewer(seen, r)) continue;
    ++copies;
    for (const std::uint16_t v : r) torn += v != r[0] ? 1 : 0;
    EXPECT_GT(seen, lastSeen);
    lastSeen = seen;
    // The writer stops only after 5000 copies were taken, which makes the count below certain
    // however the threads are scheduled.
    if (copies == 5000) enough.store(true);
  }
  // Joined before the board and the flag, which the thread holds by reference, go out of scope.
  writer.join();
  EXPECT_EQ(torn, 0U);
  EXPECT_GE(copies, 5000U);
  EXPECT_FALSE(board.takeNewer(seen, r));
}

}  // namespace
}  // namespace vzr
