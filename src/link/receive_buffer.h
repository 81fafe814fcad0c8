#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vzr {

/// The bytes a serial link has received and the program has not yet read,
/// with the rule of when the program is told: once at least a frame's worth
/// (four bytes) is held. The line may deliver the bytes in any pieces, a
/// byte at a time too.
class ReceiveBuffer {
 public:
  /// Appends bytes in the order the line delivered them; true when the
  /// program is to be notified now (at least four bytes held).
  bool arrive(std::span<const std::uint8_t> bytes);
  /// Every byte held, oldest first; the buffer is empty afterwards.
  std::vector<std::uint8_t> takeAll();
  /// Forgets every byte held.
  void clear() { bytes_.clear(); }
  /// Bytes held.
  std::size_t held() const { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace vzr
