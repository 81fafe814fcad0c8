#include "plant/mqtt_password.h"

#include <algorithm>

#include "io/file_io.h"

namespace vzr {
namespace {

// The most MQTT carries in a password field.
constexpr std::size_t kLongestPassword = 65535;

}  // namespace

Result<std::string> passwordOfFile(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::string_view line = bytes.substr(0, bytes.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) return Failure{0, "в первой строке файла нет пароля"};
  if (line.size() > kLongestPassword) return Failure{0, "пароль длиннее 65535 байт"};
  if (line.find('\0') != std::string_view::npos) return Failure{0, "в пароле есть нулевой байт"};
  return std::string(line);
}

Result<std::string> readPasswordFile(const std::string& path) {
  // The first line is all that is used: a file far longer is read no further.
  auto head = readFileHead(path, kLongestPassword + 8);
  if (!head) return head.failure();
  auto password = passwordOfFile(head->bytes);
  // No copy of it is left behind in memory that is given back.
  std::string& bytes = head.value().bytes;
  std::fill(bytes.begin(), bytes.end(), '\0');
  if (!password) return Failure{0, path + ": " + password.failure().message};
  return password;
}

}  // namespace vzr
