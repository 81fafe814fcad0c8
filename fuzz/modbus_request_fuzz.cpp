// The Modbus server's request path: arbitrary bytes arrive on a connection
// in pieces of any size, are cut into frames and answered through libmodbus
// on a socket pair, as the serving thread does. A connection the path
// closes is opened again with the bytes that follow. Checks that what the
// other end reads is whole Modbus TCP frames, and that nothing received
// changed the registers.
//
// The input: a byte giving the length of the next piece (1..32), the piece,
// and so on.

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "plant/modbus_request.h"
#include "plant/modbus_responder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Pair {
  Pair() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
      std::abort();
  }
  ~Pair() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  int fds[2]{-1, -1};
};

// Reads what the server sent, and checks it frame by frame.
void takeAnswers(int fd, Bytes& held) {
  std::uint8_t buf[4096];
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) held.insert(held.end(), buf, buf + n);
  while (held.size() >= 6) {
    const std::size_t length = std::size_t{held[4]} << 8 | held[5];
    if (held[2] != 0 || held[3] != 0 || length < 2 || 6 + length > vzr::kModbusMaxFrame)
      std::abort();
    if (held.size() < 6 + length) return;
    held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(6 + length));
  }
}

vzr::ModbusRegisters registers() {
  vzr::ModbusRegisters r{};
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint16_t>(0x1111U * i + 7U);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vzr::ModbusResponder responder({"127.0.0.1", 0});
  static const vzr::ModbusRegisters kRegisters = registers();
  responder.load(kRegisters);
  auto pair = std::make_unique<Pair>();
  vzr::ModbusFramer framer;
  Bytes answers;
  std::size_t i = 0;
  while (i < size) {
    const std::size_t piece = std::min<std::size_t>(data[i] % 32U + 1U, size - i - 1);
    ++i;
    framer.take(std::span(data + i, piece));
    i += piece;
    bool close = false;
    for (Bytes frame = framer.next(); !frame.empty() && !close; frame = framer.next()) {
      if (frame.size() > vzr::kModbusMaxFrame) std::abort();
      close = !responder.answer(pair->fds[0], frame);
      takeAnswers(pair->fds[1], answers);
    }
    if (close || framer.broken()) {
      // The connection is closed; the next bytes come on a new one.
      pair = std::make_unique<Pair>();
      framer = vzr::ModbusFramer{};
      answers.clear();
    }
  }
  // Whatever came, a read gives the registers as they were loaded.
  const Bytes read{0x12, 0x34, 0, 0, 0, 6, 1, 0x04, 0, 0, 0, vzr::modbus_reg::kCount};
  pair = std::make_unique<Pair>();
  if (!responder.answer(pair->fds[0], read)) std::abort();
  std::uint8_t buf[512];
  const ssize_t n = ::recv(pair->fds[1], buf, sizeof buf, 0);
  if (n != 9 + 2 * vzr::modbus_reg::kCount || buf[0] != 0x12 || buf[1] != 0x34) std::abort();
  for (std::size_t k = 0; k < kRegisters.size(); ++k)
    if ((std::uint16_t{buf[9 + 2 * k]} << 8 | buf[10 + 2 * k]) != kRegisters[k]) std::abort();
  return 0;
}
