#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vzr {

/// SHA-256 of bytes fed in pieces: what a record names a file's exact bytes by.
class Sha256 {
 public:
  Sha256();
  /// Adds the next bytes.
  void update(std::string_view bytes);
  /// The digest of everything added; the object is spent afterwards.
  std::array<std::uint8_t, 32> digest();

  /// The digest of `bytes` as 64 lower-case hexadecimal digits.
  static std::string hex(std::string_view bytes);

 private:
  void block(const std::uint8_t* p);
  std::array<std::uint32_t, 8> h_;
  std::array<std::uint8_t, 64> buffer_{};
  std::size_t held_ = 0;
  std::uint64_t length_ = 0;  ///< bytes added
};

}  // namespace vzr
