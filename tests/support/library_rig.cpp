/*
 * Builds library file text in memory from blocks of quoted fields, each ended by CRLF, one block
 * per material.
 */
#include "support/library_rig.h"

namespace vzr::test {

std::string materialBlock(int k) {
  const std::string n = std::to_string(k);
  std::string b = "\"_m" + n + "\"\r\n\"" + n + ".5\"\r\n";
  // Name, density, these 31 fields and the Z factor make 34.
  for (int j = 3; j <= 33; ++j) b += "\"f" + n + "." + std::to_string(j) + "\"\r\n";
  // k / 10 written as the shortest decimal text: 0.1, 0.2, ..., 1, 1.1, ...
  const std::string z =
      k % 10 == 0 ? std::to_string(k / 10) : std::to_string(k / 10) + "." + std::to_string(k % 10);
  return b + "\"" + z + "\"\r\n";
}

std::string blockLibrary(int n) {
  std::string bytes;
  for (int k = 1; k <= n; ++k) bytes += materialBlock(k);
  return bytes;
}

}  // namespace vzr::test
