#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vzr {

/// The course of the connections to the broker, for the waits between
/// attempts and for what the operator is told. An attempt fails when the
/// broker cannot be reached or does not accept the connection; an accepted
/// connection that ends before it has held for `heldMs` counts as a failed
/// attempt too (a broker that accepts and then drops or garbles). Each
/// failure makes the next wait longer, from `firstSeconds` doubling to
/// `longestSeconds`. The operator is told of the first failure of an
/// episode, which ends once a connection has held: its loss (a broker
/// restarted) is not told, and the attempt after it comes after the first
/// wait. Times in ms on a steady clock. Not thread-safe.
class BrokerRetry {
 public:
  BrokerRetry(unsigned firstSeconds, unsigned longestSeconds, std::int64_t heldMs);

  /// An attempt failed for `reason`; returns the wait before the next, in ms.
  std::int64_t failed(const std::string& reason);
  /// The broker accepted a connection at `nowMs`.
  void accepted(std::int64_t nowMs);
  /// The accepted connection ended at `nowMs` for `reason`, not asked for;
  /// returns the wait before the next attempt, in ms.
  std::int64_t lost(std::int64_t nowMs, const std::string& reason);

  /// The reason to tell the operator, once an episode has begun and until
  /// it is taken; the latest one when several failures came before.
  std::optional<std::string> takeUntold();

 private:
  std::int64_t failure(const std::string& reason);
  std::int64_t firstMs_;
  std::int64_t longestMs_;
  std::int64_t heldMs_;
  std::int64_t waitMs_;
  std::int64_t acceptedAtMs_ = 0;
  bool told_ = false;
  std::optional<std::string> untold_;
};

}  // namespace vzr
