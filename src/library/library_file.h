#pragma once

#include <string>
#include <string_view>

#include "base/leading_number.h"
#include "base/result.h"

namespace vzr {

/// The library file and the pictures of the collapse/expand icon, in the data folder.
inline constexpr std::string_view kLibraryFileName = "lib_material_vzr50.lmt";
inline constexpr std::string_view kCollapsePicture = "lower.gif";
inline constexpr std::string_view kExpandPicture = "wider.gif";

/// Fields of the library file the load reads at most; the rest is ignored.
inline constexpr int kMaxLibraryFields = 10000;

/// `name` in the folder `dir`, joined with the platform's separator.
std::string dataFilePath(const std::string& dir, std::string_view name);

/// The value of a library field: the number at its start, blanks anywhere
/// ignored (the lenient leading-number rule, with the decimal marks `mark`
/// names: Point for the file's fields, PointOrComma for what the operator
/// types), 0 when it does not begin with a number, in single precision
/// (beyond its range: plus or minus infinity).
float libraryValue(std::string_view field, DecimalMark mark);

/// The bytes of the library file for the load. A file beyond the size the
/// program reads into memory gives its first part, up to its last line
/// break, rather than failing: the load needs only its first fields.
/// CannotOpen failure when the file is missing or cannot be read.
Result<std::string> readLibraryBytes(const std::string& path);

}  // namespace vzr
