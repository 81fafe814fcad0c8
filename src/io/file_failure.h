#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

// What the sources of the file layer share between the platforms: the
// reasons it words itself and the failures it returns. Only src/io/ uses it.

namespace vzr {

inline constexpr std::string_view kFolderReason = "это папка";
inline constexpr std::string_view kNotRegularReason = "это не обычный файл";
inline constexpr std::string_view kTooLargeReason = "файл слишком большой";
inline constexpr std::string_view kTooManyLinksReason = "слишком много символических ссылок";
inline constexpr std::string_view kPartlyWrittenReason = "файл записан не полностью";

/// CannotOpen naming `path` and `why`.
Failure openFailure(const std::string& path, std::string_view why);
/// WriteFailure naming `path` and `why`.
Failure writeFailure(const std::string& path, std::string_view why);

}  // namespace vzr
