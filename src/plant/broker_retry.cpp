/*
 * Doubles the wait between attempts at the broker up to a ceiling and keeps one reason per episode
 * for the operator. failed() and a lost() that comes too early share failure(); a lost() after
 * heldMs_ starts both the wait and the telling afresh. lost() measures from the last accepted(),
 * so that call has to come first.
 */
#include "plant/broker_retry.h"

#include <algorithm>
#include <utility>

namespace vzr {

BrokerRetry::BrokerRetry(unsigned firstSeconds, unsigned longestSeconds, std::int64_t heldMs)
    : firstMs_(std::int64_t{std::max(firstSeconds, 1U)} * 1000),
      longestMs_(std::max(firstMs_, std::int64_t{longestSeconds} * 1000)),
      heldMs_(heldMs),
      waitMs_(firstMs_) {}

std::int64_t BrokerRetry::failure(const std::string& reason) {
  // Within an episode the latest reason replaces one not yet taken: the
  // operator reads what stands now.
  if (!told_ || untold_) untold_ = reason;
  told_ = true;
  const std::int64_t wait = waitMs_;
  waitMs_ = std::min(waitMs_ * 2, longestMs_);
  return wait;
}

std::int64_t BrokerRetry::failed(const std::string& reason) {
  return failure(reason);
}

void BrokerRetry::accepted(std::int64_t nowMs) {
  acceptedAtMs_ = nowMs;
}

std::int64_t BrokerRetry::lost(std::int64_t nowMs, const std::string& reason) {
  if (nowMs - acceptedAtMs_ < heldMs_) return failure(reason);
  told_ = false;
  untold_.reset();
  // The first wait is returned here, so the stored one is already the second: with 1 s and 60 s
  // this returns 1000, and a failure after it 2000.
  waitMs_ = std::min(firstMs_ * 2, longestMs_);
  return firstMs_;
}

std::optional<std::string> BrokerRetry::takeUntold() {
  return std::exchange(untold_, std::nullopt);
}

}  // namespace vzr
