#pragma once

#include <cstdint>
#include <string_view>

namespace vzr {

struct MainContext;

/// Lowest thickness the run log holds, Å.
inline constexpr std::int32_t kLowestLoggedThickness = -4;
/// Longest the wall clock may move on between two ticks (at most a second
/// apart on a machine that keeps up) and still count as run time, in seconds.
/// A longer move forwards, or any move backwards, is the system time being set.
inline constexpr std::int64_t kLongestTickGapSeconds = 10;

/// The notice shown, once per log, when the run log is full.
inline constexpr std::string_view kLogFullText =
    "Журнал слоя заполнен: записаны 10000 секунд. Измерение продолжается, толщина и "
    "скорость показываются, но в журнал и на графики больше не попадают. Новый журнал "
    "начинается после остановки и выбора слоя левой клавишей мыши.";
/// Title of kLogFullText.
inline constexpr std::string_view kLogFullTitle = "ЖУРНАЛ ЗАПОЛНЕН";

/// How long before the earliest start of the next clock second the tick
/// after a new second comes (the wall clock may run a little faster than
/// the timers).
inline constexpr int kTickLeadMs = 5;

/// Whole seconds in a span of date-time days, rounded to the nearest second.
std::int64_t wholeSeconds(double days);

/// The Timer5 tick (every 50 ms while a run is active, leaving out the
/// ticks after a new clock second that come before the next can begin).
/// Reads the clock into
/// T_NOW, updates T_ELAPSED and shows it in labtimego as "nn:ss". On the first
/// tick of each new clock second it logs THICKNESS (rounded half to even, held
/// at kLowestLoggedThickness and above) and RATE (single precision) as sample
/// TAKT_GO + 1, sets SCALE_TIME and Text13, redraws both plots when the time
/// scale changed and draws the new sample with its rate connector ending at
/// RATE. A clock set backwards, or forwards by more than kLongestTickGapSeconds,
/// moves T_START instead, so the elapsed time never runs back or leaps and no
/// second is logged twice. With kMaxSamples in the log nothing more is logged
/// or drawn; the operator is told so once, by a notice that does not block.
/// Every new second of run time, full log or not, goes to the run observers.
void runTick(MainContext& ctx);

}  // namespace vzr
