#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace vzr {

/// Name of the settings file in the data folder. It holds one number field,
/// KCAL, ended by CR LF; anything after the first field is ignored.
inline constexpr std::string_view kSettingsFileName = "RIX.ini";
/// KCAL when the settings file cannot be read.
inline constexpr float kDefaultKcal = 1.75F;

/// Full path of the settings file in `dataDir` (joined with the platform's separator).
std::string settingsPath(const std::string& dataDir);

/// KCAL from the settings file in `dataDir`, read at start-up. A file that is
/// missing, empty or unreadable, and also one whose first field is not a
/// number or overflows a single (we treat those as unreadable rather than as
/// 0), gives kDefaultKcal, and the file is then written anew holding it; if
/// that write fails too, kDefaultKcal is still returned and nothing is
/// reported. A readable 0 is returned as 0.
float readSettings(const std::string& dataDir);

/// Replaces the settings file in `dataDir` with the single record `kcal`, at
/// exit. On failure (WriteFailure) the former file is left as it was.
Status writeSettings(const std::string& dataDir, float kcal);

}  // namespace vzr
