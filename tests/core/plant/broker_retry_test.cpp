#include "plant/broker_retry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vzr {
namespace {

// Waits of 1 s doubling to 8 s; a connection holds once it has lasted 10 s.
BrokerRetry retry() {
  return BrokerRetry(1, 8, 10000);
}

TEST(BrokerRetry, WaitsGrowWithEachFailureAndTheFirstIsTold) {
  BrokerRetry r = retry();
  std::vector<std::int64_t> waits;
  for (int i = 0; i < 6; ++i) waits.push_back(r.failed("down " + std::to_string(i)));
  EXPECT_EQ(waits, (std::vector<std::int64_t>{1000, 2000, 4000, 8000, 8000, 8000}));
  // Not taken until now: the latest reason stands.
  EXPECT_EQ(r.takeUntold(), "down 5");
  EXPECT_EQ(r.takeUntold(), std::nullopt);
  // Told once an episode: the failures after it go untold.
  r.failed("still down");
  EXPECT_EQ(r.takeUntold(), std::nullopt);
}

TEST(BrokerRetry, AConnectionThatHeldEndsTheEpisodeAndItsLossIsNotTold) {
  BrokerRetry r = retry();
  r.failed("down");
  r.failed("down");
  ASSERT_TRUE(r.takeUntold());
  r.accepted(100000);
  // A broker restarted after a while: back after the first wait, untold.
  EXPECT_EQ(r.lost(110000, "lost"), 1000);
  EXPECT_EQ(r.takeUntold(), std::nullopt);
  // Still down: a new episode, told, and the waits grow again from there.
  EXPECT_EQ(r.failed("down again"), 2000);
  EXPECT_EQ(r.takeUntold(), "down again");
  EXPECT_EQ(r.failed("down again"), 4000);
}

TEST(BrokerRetry, AConnectionLostSoonIsAFailure) {
  BrokerRetry r = retry();
  // Accepted, then dropped within the 10 s, over and over: a broker that
  // garbles. Told once, and no quicker than any other failure.
  std::vector<std::int64_t> waits;
  for (int i = 0; i < 4; ++i) {
    r.accepted(i * 20000);
    waits.push_back(r.lost(i * 20000 + 9999, "rubbish"));
  }
  EXPECT_EQ(waits, (std::vector<std::int64_t>{1000, 2000, 4000, 8000}));
  EXPECT_EQ(r.takeUntold(), "rubbish");
  EXPECT_EQ(r.takeUntold(), std::nullopt);
}

TEST(BrokerRetry, AnEpisodeOverBeforeItWasToldIsNotTold) {
  BrokerRetry r = retry();
  r.failed("down");
  r.accepted(0);
  r.lost(10000, "lost");
  EXPECT_EQ(r.takeUntold(), std::nullopt);
}

}  // namespace
}  // namespace vzr
