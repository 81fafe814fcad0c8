#pragma once

#include <cstdint>

namespace vzr::sim {

/// First byte of the measurement request.
inline constexpr std::uint8_t kRequestCode = 0x0F;
/// Second byte of the measurement request.
inline constexpr std::uint8_t kRequestArgument = 0x01;

/// Finds measurement requests (0x0F 0x01) in the byte stream from the
/// program. Any other byte is ignored and the search starts again at the next
/// 0x0F, so a stray or cut-off byte costs at most the request it hit.
class RequestParser {
 public:
  /// Takes the next byte; true when it completes a request.
  bool push(std::uint8_t byte);
  /// Forgets a half-received request (after the line was replaced).
  void reset() { haveCode_ = false; }

 private:
  bool haveCode_ = false;
};

}  // namespace vzr::sim
