#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace vzr {

/// The password in the bytes of a password file: its first line, without
/// its line end (LF or CR LF) and a UTF-8 byte order mark before it, as it
/// stands otherwise. Fails, with a text for the operator that never holds
/// the password, when that line is empty, longer than MQTT allows (65535
/// bytes) or holds a NUL byte.
Result<std::string> passwordOfFile(std::string_view bytes);

/// The password in the file at `path`; fails, naming the file, when it
/// cannot be read or holds none (passwordOfFile).
Result<std::string> readPasswordFile(const std::string& path);

}  // namespace vzr
