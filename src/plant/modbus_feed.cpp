/*
 * Carries the program's reports into Modbus registers and across to the server's thread.
 * ModbusFeed turns each report into a change of values_ and posts the encoded whole to
 * ModbusBoard, from which the reader copies it with takeNewer(). The board is a sequence lock: the
 * writer marks the count odd while it writes, and the reader repeats a copy during which the count
 * moved. That works with a single posting thread only.
 */
#include "plant/modbus_feed.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace vzr {

void ModbusBoard::post(const ModbusRegisters& registers) {
  const std::uint64_t s = sequence_.load(std::memory_order_relaxed);
  sequence_.store(s + 1, std::memory_order_relaxed);
  // Keeps the odd mark ahead of the register writes: a reader that picks up a new register then
  // also finds the count changed and drops its copy.
  std::atomic_thread_fence(std::memory_order_release);
  for (std::size_t i = 0; i < registers.size(); ++i)
    registers_[i].store(registers[i], std::memory_order_relaxed);
  sequence_.store(s + 2, std::memory_order_release);
}

bool ModbusBoard::takeNewer(std::uint64_t& seen, ModbusRegisters& out) const {
  for (;;) {
    const std::uint64_t before = sequence_.load(std::memory_order_acquire);
    // An odd count is not "nothing new": with `seen` 1, a count of 3 also halves to 1, but edition
    // 2 is being written. Before the first post, 0 matches a `seen` of 0.
    if (before / 2 == seen && before % 2 == 0) return false;
    if (before % 2 != 0) {
      std::this_thread::yield();  // a post under way
      continue;
    }
    ModbusRegisters copy{};
    for (std::size_t i = 0; i < copy.size(); ++i)
      copy[i] = registers_[i].load(std::memory_order_relaxed);
    // Holds the second look at the count behind the register reads; moved ahead of them, it could
    // approve a mixed copy.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (sequence_.load(std::memory_order_relaxed) == before) {
      // `out` and `seen` change only here, so a false return leaves both as they were.
      out = copy;
      seen = before / 2;
      return true;
    }
  }
}

// The board is held by reference and has to outlive the feed. The post in the body already uses
// the sources and the version, which are set up by then.
ModbusFeed::ModbusFeed(ModbusBoard& board, ModbusSources sources, std::string version)
    : board_(board), sources_(std::move(sources)), version_(std::move(version)) {
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  values_.frequencyHz = values_.thicknessA = values_.rateAps = kNone;
  values_.status = modbus_status::kNoResponse;
  post();
}

void ModbusFeed::frameDecoded(const FrameReport& frame) {
  const auto start = std::chrono::steady_clock::now();
  ModbusValues& v = values_;
  v.frequencyHz = frame.frequencyHz;
  v.thicknessA = frame.thicknessA;
  v.rateAps = frame.rateAps;
  v.thresholdA = frame.thresholdA;
  v.toGoA = frame.endpoint.toGoA;
  v.secondsAtRate = frame.endpoint.secondsAtRate;
  v.secondsAtMeanRate = frame.endpoint.secondsAtMeanRate;
  v.thicknessWhenShownA = frame.endpoint.thicknessWhenShownA;
  // Without oscillation the count says nothing about the crystal: the life
  // stays that of the last frame that oscillated.
  if (frame.oscillating && sources_.crystalLife)
    v.crystalLifePercent = sources_.crystalLife(frame.frequencyHz);
  ++v.frames;
  v.layer = frame.layer;
  setBit(modbus_status::kOscillating, frame.oscillating);
  setBit(modbus_status::kRunning, frame.running);
  setBit(modbus_status::kNoResponse, false);
  setBit(modbus_status::kStale, false);
  post();
  longest_ = std::max(longest_, std::chrono::steady_clock::now() - start);
}

void ModbusFeed::portChanged(bool open) {
  setBit(modbus_status::kPortOpen, open);
  post();
}

void ModbusFeed::monitorSilent() {
  setBit(modbus_status::kOscillating, false);
  setBit(modbus_status::kNoResponse, true);
  post();
}

void ModbusFeed::secondTaken(const RunSampleReport& sample) {
  // Once a silence, not each of its seconds: the registers change only then.
  if (!sample.figuresStale() || (values_.status & modbus_status::kStale) != 0) return;
  forgetTimeToGo();
  setBit(modbus_status::kStale, true);
  post();
}

void ModbusFeed::runStopped(const RunStopReport&) {
  forgetTimeToGo();
  // Left set, the bit would make secondTaken() skip the first stale second of the next run.
  setBit(modbus_status::kStale, false);
  post();
}

void ModbusFeed::forgetTimeToGo() {
  values_.toGoA.reset();
  values_.secondsAtRate.reset();
  values_.secondsAtMeanRate.reset();
  values_.thicknessWhenShownA.reset();
}

void ModbusFeed::setBit(std::uint16_t bit, bool on) {
  values_.status = static_cast<std::uint16_t>(on ? values_.status | bit : values_.status & ~bit);
}

void ModbusFeed::post() {
  // Asked anew at each post, so a log that fills between reports shows with the next one. Without
  // a logFull source the bit stays clear.
  setBit(modbus_status::kLogFull, sources_.logFull && sources_.logFull());
  board_.post(encodeRegisters(values_, version_));
}

}  // namespace vzr
