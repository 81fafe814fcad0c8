#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "plant/modbus_map.h"
#include "window/observers.h"

namespace vzr {

/// The newest registers, handed from the one thread that posts them (the
/// user-interface thread) to the server's thread without a lock: posting
/// never waits, whatever the reader does or however long it is kept from
/// the processor; a reader that meets a post half-way reads again.
class ModbusBoard {
 public:
  /// Puts up new registers. From one thread only.
  void post(const ModbusRegisters& registers);
  /// Copies the registers into `out` when they were put up after the
  /// edition `seen`, which it moves on; false when `out` is already the newest.
  bool takeNewer(std::uint64_t& seen, ModbusRegisters& out) const;

 private:
  // Odd while a post is under way; twice the edition otherwise.
  std::atomic<std::uint64_t> sequence_{0};
  std::array<std::atomic<std::uint16_t>, modbus_reg::kCount> registers_{};
};

/// What the registers need from the rest of the program besides the
/// observers' reports.
struct ModbusSources {
  /// The crystal's remaining life in percent for an oscillating frequency.
  std::function<double(double frequencyHz)> crystalLife;
  /// The run log in memory is full.
  std::function<bool()> logFull;
};

/// Keeps the register values from what the program tells its observers,
/// on the user-interface thread, and posts them to the board at each
/// change. Before the first frame the floats are NaN and "no response" is
/// set; a silence keeps the last frame's values, clears the oscillation and
/// sets "no response", and the frame counter then stands still. The time to
/// go is the exception: the first second of a run that finds the last frame
/// stale (RunSampleReport::figuresStale) makes it none and sets the stale
/// bit until the next frame, and a stop makes it none (no run, no time to
/// go, whether or not a frame comes to say so).
class ModbusFeed : public FrameObserver,
                   public LinkObserver,
                   public SilenceObserver,
                   public RunObserver {
 public:
  /// Posts the registers before any frame at once.
  ModbusFeed(ModbusBoard& board, ModbusSources sources, std::string version);

  void frameDecoded(const FrameReport& frame) override;
  void portChanged(bool open) override;
  void monitorSilent() override;
  void runStarted(const RunStartReport&) override {}
  void secondTaken(const RunSampleReport& sample) override;
  void runStopped(const RunStopReport& stop) override;

  const ModbusValues& values() const { return values_; }
  /// The longest a report took on the user-interface thread.
  std::chrono::nanoseconds longestHandOver() const { return longest_; }

 private:
  void setBit(std::uint16_t bit, bool on);
  void forgetTimeToGo();
  void post();

  ModbusBoard& board_;
  const ModbusSources sources_;
  const std::string version_;
  ModbusValues values_;
  std::chrono::nanoseconds longest_{0};
};

}  // namespace vzr
