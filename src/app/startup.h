#pragma once

#include "window/main_context.h"

namespace vzr {

/// The start-up steps in their fixed order: counts and current layer reset,
/// port 1 opened, layer slots initialised, empty table, plot scales and empty
/// plots, KCAL read from the settings file and shown.
void runStartUp(MainContext& ctx);

/// The exit sequence: a value still being typed into Text10 (COEFEDIT) is
/// taken as leaving the box takes it (one it refuses is dropped without a
/// box), then KCAL is written back to the
/// settings file. The failure of
/// the write is returned for the caller to report; the exit goes on either
/// way. Before start-up has read the settings file nothing is written, so
/// the stored value is not replaced by one the program never had.
Status runExit(MainContext& ctx);

}  // namespace vzr
