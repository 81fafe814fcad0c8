#pragma once

#include <string_view>

#include "window/observers.h"

namespace vzr {

struct MainContext;

/// Refusal of the run button when the current layer is not defined.
inline constexpr std::string_view kLayerUndefinedText =
    "ОШИБКА ЗАДАНИЯ СЛОЯ ПРАВАЯ МЫШИ ПО НОМЕРУ СЛОЯ И ЗАДАЙТЕ ПОРОГОВУЮ ТОЛЩИНУ > 0";
/// Title of kLayerUndefinedText.
inline constexpr std::string_view kLayerUndefinedTitle = "ЗАПОЛНИТЕ ПАРАМЕТРЫ СЛОЯ";
/// Refusal of the run button when the serial port is not open.
inline constexpr std::string_view kPortClosedText = "ПОРТ НЕОТВЕЧАЕТ";
/// Title of kPortClosedText; it ends with a blank.
inline constexpr std::string_view kPortClosedTitle = "СМЕНИТЕ ПОРТ ";
/// Refusal of the run button when there is no current layer at all.
inline constexpr std::string_view kNoLayerText = "ПАРАМЕТРЫ СЛОЯ НЕ ЗАДАНЫ";
/// Title of kNoLayerText.
inline constexpr std::string_view kNoLayerTitle =
    "ВСТАВТЕ СЛОЙ(правая клавиша мыши по номеру слоя)";

/// Refusal of a command that would replace the running layer or the program
/// under it (Load, the design import, a new project, Insert, Remove).
inline constexpr std::string_view kRunActiveText =
    "ИДЕТ ИЗМЕРЕНИЕ СЛОЯ. СНАЧАЛА ОСТАНОВИТЕ ЕГО КНОПКОЙ «Stop»";
/// Title of kRunActiveText.
inline constexpr std::string_view kRunActiveTitle = "КОМАНДА НЕДОСТУПНА ВО ВРЕМЯ ИЗМЕРЕНИЯ";

/// The run button Command1: stops the run in progress, always and at once, or
/// starts the measurement of CUR_LAYER. A start is refused, with a message
/// and no change, while the program is empty, the current layer lies beyond
/// its last layer or has threshold 0, then while the port is closed. A start
/// marks the layer started and takes FREQ as this run's FREQ_REF (before the
/// program's first frame, from the run's first frame); a layer started
/// before goes on from the thickness it reached (runBaseA = reachedA), one
/// never started from zero. It takes the thickness against that reference,
/// starts the rate afresh, enables Timer5, shows Text16 and Text17 and notes
/// T_START; a stop disables Timer5, keeps the elapsed time in T_ACCUM and the
/// thickness in the layer's reachedA, and hides the two displays. The run log is kept either way.
/// The current layer's row is recoloured only while the table shows it. A start and a stop are told
/// to the run observers last.
void toggleRun(MainContext& ctx);

/// Stops the run in progress, if there is one, as the run button does; the
/// run observers are told `reason`. The exit sequence calls it, so that a
/// run cut short by the exit or a signal is ended and recorded.
void stopRun(MainContext& ctx, StopReason reason);

/// For the commands that may not run while a run is active: true, after
/// telling the operator so, when one is. The run goes on untouched.
bool refusedDuringRun(MainContext& ctx);

}  // namespace vzr
