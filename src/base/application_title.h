#pragma once

#include <string_view>

namespace vzr {

/// The title of the program's message boxes about files, the library and the
/// settings: the application's name.
inline constexpr std::string_view kApplicationTitle = "VZR40-2";

}  // namespace vzr
