/*
 * Cuts a received byte stream into Modbus TCP frames and decides what each one deserves.
 * ModbusFramer collects bytes until the length in the header is reached and hands out one frame a
 * call; judgeModbusRequest then looks at the function code, the size and the quantity. Register
 * addresses are not judged here.
 */
#include "plant/modbus_request.h"

namespace vzr {
namespace {

constexpr std::uint8_t kReadHolding = 3;
constexpr std::uint8_t kReadInput = 4;
// A read: function, address and quantity.
constexpr std::size_t kReadPdu = 5;
// The most registers one read may ask for (they fill the longest frame).
constexpr std::size_t kModbusMaxRead = 125;

// Reads a big-endian word; the caller makes sure that `at` + 1 is within the bytes.
std::size_t word(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::size_t>(b[at]) << 8 | b[at + 1];
}

}  // namespace

ModbusVerdict judgeModbusRequest(std::span<const std::uint8_t> frame) {
  if (frame.size() <= kModbusHeader) return ModbusVerdict::Close;
  const std::uint8_t function = frame[kModbusHeader];
  if (function == 0 || function >= 0x80) return ModbusVerdict::Close;
  // Tested before the size, so that a write of any length gets an exception rather than a closed
  // connection.
  if (function != kReadHolding && function != kReadInput) return ModbusVerdict::IllegalFunction;
  if (frame.size() != kModbusHeader + kReadPdu) return ModbusVerdict::Close;
  const std::size_t quantity = word(frame, kModbusHeader + 3);
  return quantity >= 1 && quantity <= kModbusMaxRead ? ModbusVerdict::Read
                                                     : ModbusVerdict::IllegalValue;
}

void ModbusFramer::take(std::span<const std::uint8_t> bytes) {
  // A broken framer drops further bytes, so it does not grow.
  if (!broken_) held_.insert(held_.end(), bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> ModbusFramer::next() {
  // The length counts the unit and what follows it: at least a function.
  constexpr std::size_t kLengthAt = 4;
  constexpr std::size_t kBeforeUnit = kModbusHeader - 1;
  if (broken_ || held_.size() < kBeforeUnit) return {};
  const std::size_t length = word(held_, kLengthAt);
  // With the 6 bytes before the unit, the largest length that fits is 254.
  if (word(held_, 2) != 0 || length < 2 || kBeforeUnit + length > kModbusMaxFrame) {
    broken_ = true;
    held_.clear();
    return {};
  }
  // A read has length 6: unit, function, address and quantity. That makes 12 bytes; what follows
  // stays held for the next call.
  const std::size_t whole = kBeforeUnit + length;
  if (held_.size() < whole) return {};
  std::vector<std::uint8_t> frame(held_.begin(),
                                  held_.begin() + static_cast<std::ptrdiff_t>(whole));
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(whole));
  return frame;
}

}  // namespace vzr
