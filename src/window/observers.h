#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vzr {

/// Where the running layer stands against its threshold at one frame. Each
/// figure is none where it has no meaning: no run, a threshold of 0, and for
/// the times and the shown thickness a rate not above 0.
struct EndpointFigures {
  std::optional<double> toGoA;                ///< THRESHOLD − THICKNESS, Å (0 once reached)
  std::optional<double> secondsAtRate;        ///< to the threshold at RATE
  std::optional<double> secondsAtMeanRate;    ///< at the mean rate of the last 10 s
  std::optional<double> thicknessWhenShownA;  ///< THICKNESS + RATE × a new reading's age
};

/// What a layer would need of the crystal if its run started now.
struct StartNeeds {
  /// THRESHOLD less the thickness the layer would start from (0 from zero,
  /// else the thickness it reached, LayerRecord::reachedA), Å, above 0.
  double toGoA = 0.0;
  /// The frequency at which it would reach THRESHOLD (frequencyAtThickness
  /// of toGoA, counted from FREQ, where the run would count from): 0 when it
  /// would not reach it while the frequency stays above 0 Hz.
  double thresholdHz = 0.0;
};

/// What one decoded frame left in the program state.
struct FrameReport {
  double frequencyHz = 0.0;    ///< FREQ
  bool oscillating = false;    ///< GENERATION
  double thicknessA = 0.0;     ///< THICKNESS, Å (the last value when no run is active)
  double rateAps = 0.0;        ///< RATE, Å/s (likewise)
  int layer = 0;               ///< CUR_LAYER
  bool running = false;        ///< RUNNING is 1
  int thresholdA = 0;          ///< THRESHOLD of CUR_LAYER, Å
  std::int64_t steadyMs = 0;   ///< when the frame was decoded (Clock::steadyMs)
  EndpointFigures endpoint{};  ///< time to go of the running layer
  /// With no run going, what CUR_LAYER would need of the crystal if the run
  /// button started it now. None during a run, for a layer without a
  /// threshold or a density, and for one past its threshold already.
  std::optional<StartNeeds> startNeeds{};
};

/// Told of every decoded frame, on the user-interface thread, after the
/// receive path has updated the state and the displays. It must return at
/// once and may not change the program.
class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  /// One frame, in arrival order.
  virtual void frameDecoded(const FrameReport& frame) = 0;
};

/// The start of a run by the run button.
struct RunStartReport {
  double wallDays = 0.0;            ///< T_START: the wall clock (UTC) as days since 1899-12-30
  std::int64_t elapsedSeconds = 0;  ///< run time already stored for the layer (T_ACCUM)
  int layer = 0;                    ///< CUR_LAYER
  std::string material;             ///< the layer's MATERIAL, UTF-8
  bool fresh = false;               ///< the layer counts from zero (never started before)
  float density = 0.0F;             ///< the layer's DENSITY, g/cm³
  float zfactor = 0.0F;             ///< ZFACTOR
  float kgf = 0.0F;                 ///< KGF, percent
  int thresholdA = 0;               ///< THRESHOLD, Å
  double thicknessA = 0.0;          ///< THICKNESS at the start, Å: 0 from zero, else reachedA
  double frequencyHz = 0.0;         ///< FREQ at the start
  std::int64_t steadyMs = 0;        ///< when the run started (Clock::steadyMs)
};

/// Why a run ended.
enum class StopReason {
  Button,  ///< the run button
  Exit,    ///< "Выйти" or the window closed while the run went on
  Signal,  ///< a signal (a logout, a shutdown, Ctrl+C) while the run went on
};

/// The end of a run.
struct RunStopReport {
  StopReason reason = StopReason::Button;
  double wallDays = 0.0;            ///< the wall clock at the stop (UTC days)
  std::int64_t elapsedSeconds = 0;  ///< the layer's run time now stored (T_ACCUM)
  double thicknessA = 0.0;          ///< THICKNESS at the stop, Å
  double frequencyHz = 0.0;         ///< FREQ at the stop
  std::int64_t steadyMs = 0;        ///< when the run stopped (Clock::steadyMs)
};

/// The time to go of the last frame is taken for stale once no frame has
/// come for longer than this: ten frames in a row missing at the poll's pace.
inline constexpr std::int64_t kStaleFrameMs = 1000;

/// One second of run time, as the run tick takes it.
struct RunSampleReport {
  double wallDays = 0.0;            ///< T_NOW (UTC days)
  std::int64_t elapsedSeconds = 0;  ///< T_ELAPSED in whole seconds
  int layer = 0;
  std::string material;
  double frequencyHz = 0.0;  ///< FREQ of the last frame
  double thicknessA = 0.0;   ///< THICKNESS, Å, as computed (not rounded)
  double rateAps = 0.0;      ///< RATE, Å/s
  /// GENERATION: the last frame said the crystal oscillates and no 2 s have
  /// passed without a frame since.
  bool oscillating = false;
  /// Milliseconds on the steady clock from the last decoded frame to the
  /// tick; none before the first frame. Grows while the monitor is silent.
  std::optional<std::int64_t> frameAgeMs;

  /// The last frame is older than kStaleFrameMs: the time to go it carried
  /// no longer tells the present. False before the first frame, which
  /// carried none.
  bool figuresStale() const { return frameAgeMs && *frameAgeMs > kStaleFrameMs; }
};

/// Told of the run's course, on the user-interface thread. It must return at
/// once and may not change the program.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  /// The run button started a run (after every check passed).
  virtual void runStarted(const RunStartReport& start) = 0;
  /// The first tick of a new second of run time. It comes for every second,
  /// also once the run log in memory is full.
  virtual void secondTaken(const RunSampleReport& sample) = 0;
  /// The run ended: by the run button, or by the exit or a signal while it
  /// went on (told before the process ends).
  virtual void runStopped(const RunStopReport& stop) = 0;
};

/// A threshold alert: the live thickness of the running layer reached a
/// set share of its threshold for the first time in the run.
struct AlertReport {
  double wallDays = 0.0;    ///< the wall clock (UTC days)
  int layer = 0;            ///< CUR_LAYER
  std::string material;     ///< the layer's MATERIAL, UTF-8
  int thresholdA = 0;       ///< THRESHOLD, Å
  double thicknessA = 0.0;  ///< THICKNESS at the crossing, Å
  int percent = 0;          ///< the share reached: the alert's own, or 100
};

/// Told of each threshold alert, on the user-interface thread. It must
/// return at once and may not change the program.
class AlertObserver {
 public:
  virtual ~AlertObserver() = default;
  virtual void alertRaised(const AlertReport& alert) = 0;
};

/// Told whether the program holds the serial port open, on the
/// user-interface thread, each time it opens the port or fails to (at
/// start-up and at every port chosen) and when the device behind it goes.
/// While the port is closed no frame comes, so frame observers alone would
/// keep the last word. It must return at once and may not change the program.
class LinkObserver {
 public:
  virtual ~LinkObserver() = default;
  /// The port is open (the selector green), or could not be opened or was
  /// lost (red).
  virtual void portChanged(bool open) = 0;
};

/// Told, on the user-interface thread, each time the watchdog finds a full
/// interval (kWatchdogMs) gone without a frame: the program then counts the
/// crystal as not oscillating. The next frame (FrameObserver) ends the
/// silence. It must return at once and may not change the program.
class SilenceObserver {
 public:
  virtual ~SilenceObserver() = default;
  virtual void monitorSilent() = 0;
};

}  // namespace vzr
