/*
 * Plays the broker's side of a connection from a script, for exact control over the bytes a client
 * sees. One thread accepts clients in turn and hands each to the script with its index; the script
 * reads and sends through BrokerConnection. Waits go through ready(), which watches the shared
 * stop flag, so the destructor can end a script blocked on its peer. A separate helper reads a
 * process's memory use from /proc.
 */
#include "support/scripted_broker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vzr::test {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Waits for `events` on fd for at most `ms`, in short steps so that a stop is seen.
bool ready(int fd, short events, int ms, const std::atomic<bool>& stop) {
  // A hang-up or error also counts as ready; the recv or send that follows then reports it. Each
  // poll lasts at most 50 ms, which bounds how late a stop is seen.
  const auto until = SteadyClock::now() + std::chrono::milliseconds(ms);
  while (!stop.load()) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, 50);
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
    if (SteadyClock::now() >= until) return false;
  }
  return false;
}

}  // namespace

// The limit applies to each wait, not to the whole read, so a peer that trickles bytes can take
// longer than ms. On failure, out keeps what had arrived.
bool BrokerConnection::readExactly(std::string& out, std::size_t n, int ms) {
  while (n > 0) {
    if (!ready(fd_, POLLIN, ms, stop_)) return false;
    char buffer[4096];
    const ssize_t got = ::recv(fd_, buffer, std::min(n, sizeof buffer), 0);
    if (got <= 0) return false;
    out.append(buffer, static_cast<std::size_t>(got));
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// Returns the whole packet, header included, or an empty string on failure. The length after the
// type byte comes in groups of 7 bits, lowest first, with the top bit announcing another: 0xC1
// 0x02 gives 65 + 2 * 128 = 321.
std::string BrokerConnection::readPacket(int ms) {
  std::string packet;
  if (!readExactly(packet, 1, ms)) return {};
  std::size_t length = 0;
  for (int shift = 0; shift < 28; shift += 7) {
    if (!readExactly(packet, 1, ms)) return {};
    const auto byte = static_cast<unsigned char>(packet.back());
    length |= std::size_t(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return readExactly(packet, length, ms) ? packet : std::string();
  }
  // The fourth length byte still announced another, which MQTT does not allow.
  return {};
}

bool BrokerConnection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    if (!ready(fd_, POLLOUT, 10000, stop_)) return false;
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Sends from one shared 64 KiB block, so a huge n costs no matching memory here. The result is
// what the kernel accepted, less than n if the peer closes, stalls for 10 s or a stop comes.
std::uint64_t BrokerConnection::sendZeros(std::uint64_t n) {
  static const std::string zeros(1 << 16, '\0');
  std::uint64_t sent = 0;
  while (sent < n) {
    if (!ready(fd_, POLLOUT, 10000, stop_)) break;
    const std::size_t chunk =
        static_cast<std::size_t>(std::min<std::uint64_t>(n - sent, zeros.size()));
    const ssize_t got = ::send(fd_, zeros.data(), chunk, MSG_NOSIGNAL);
    if (got <= 0) break;
    sent += static_cast<std::uint64_t>(got);
  }
  return sent;
}

// Data still arriving is read and dropped, since the end shows only after it. A reset counts as
// closed too.
bool BrokerConnection::waitClosed(int ms) {
  const auto until = SteadyClock::now() + std::chrono::milliseconds(ms);
  while (SteadyClock::now() < until) {
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now()).count());
    // The deadline may pass after the loop's test, so the wait is kept to at least 1 ms.
    if (!ready(fd_, POLLIN, std::max(left, 1), stop_)) return false;
    char buffer[4096];
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got <= 0) return true;
  }
  return false;
}

// Built from a list of characters, because a string literal would end at the zero byte.
std::string ScriptedBroker::connack(int code) {
  return std::string{'\x20', '\x02', '\x00', static_cast<char>(code)};
}

Result<std::unique_ptr<ScriptedBroker>> ScriptedBroker::start(Script script) {
  std::unique_ptr<ScriptedBroker> b(new ScriptedBroker);
  b->script_ = std::move(script);
  b->listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (b->listener_ < 0) return Failure{errno, "socket"};
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(b->listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(b->listener_, 16) != 0 ||
      ::getsockname(b->listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return Failure{errno,
                   std::string("the scripted broker cannot listen: ") + std::strerror(errno)};
  b->port_ = ntohs(a.sin_port);
  // Started last, as serve() uses the script and the listening socket. The raw pointer stays valid
  // when the unique_ptr is moved, and the destructor joins the thread.
  b->thread_ = std::thread([p = b.get()] { p->serve(); });
  return b;
}

void ScriptedBroker::serve() {
  for (int index = 0; !stop_.load(); ++index) {
    // 1 << 30 ms is about 12 days, so in practice only a stop or an error ends this wait.
    if (!ready(listener_, POLLIN, 1 << 30, stop_)) return;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    connections_.fetch_add(1);
    BrokerConnection c(fd, stop_);
    // Runs to its end before the next accept; further clients wait in the listen queue meanwhile.
    script_(c, index);
    ::close(fd);
  }
}

// The listener is closed only after the join, because the thread polls it. After a failed start
// there is no thread to join.
ScriptedBroker::~ScriptedBroker() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

ResidentMemory residentMemory(int pid) {
  std::ifstream in(pid == 0 ? std::string("/proc/self/status")
                            : "/proc/" + std::to_string(pid) + "/status");
  ResidentMemory m;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    std::uint64_t kib = 0;
    // Lines whose second field is not a number leave kib at 0, which does no harm as only the two
    // keys below are used.
    fields >> key >> kib;
    if (key == "VmRSS:") m.now = kib * 1024;
    if (key == "VmHWM:") m.peak = kib * 1024;
  }
  return m;
}

}  // namespace vzr::test
