#include "library/library_file.h"

#include <cmath>
#include <limits>

#include "base/leading_number.h"
#include "io/file_io.h"

namespace vzr {

std::string dataFilePath(const std::string& dir, std::string_view name) {
  return joinPath(dir, name);
}

float libraryValue(std::string_view field, DecimalMark mark) {
  const double v = leadingNumber(field, mark);
  // A double beyond the float range has no float to convert to.
  constexpr double kMax = std::numeric_limits<float>::max();
  if (v > kMax) return std::numeric_limits<float>::infinity();
  if (v < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

Result<std::string> readLibraryBytes(const std::string& path) {
  auto head = readFileHead(path, kMaxFileBytes);
  if (!head) return head.failure();
  std::string bytes = std::move(head.value().bytes);
  if (!head->whole) {
    // The cut may fall inside a field; the line it stands on is dropped.
    const std::size_t lastBreak = bytes.find_last_of("\r\n");
    bytes.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
  }
  return bytes;
}

}  // namespace vzr
