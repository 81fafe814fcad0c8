/*
 * Bytes pile up across arrivals until takeAll or clear, so arrive keeps returning true while four
 * or more are held.
 */
#include "link/receive_buffer.h"

#include "link/frame.h"

namespace vzr {

bool ReceiveBuffer::arrive(std::span<const std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return bytes_.size() >= kFrameBytes;
}

std::vector<std::uint8_t> ReceiveBuffer::takeAll() {
  std::vector<std::uint8_t> out;
  out.swap(bytes_);
  return out;
}

}  // namespace vzr
