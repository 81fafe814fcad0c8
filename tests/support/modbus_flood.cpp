/*
 * Keeps idle and slow clients connected to a loopback server from a single thread, started by the
 * constructor and joined by the destructor. Each pass opens a socket for every peer without one,
 * sends any byte that is due, then polls for sockets the server has ended. The atomic counters are
 * the only results other threads read.
 */
#include "support/modbus_flood.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vzr::test {

// The thread uses the atomics at once; it is declared after them, so they are initialized before
// it starts.
ModbusFlood::ModbusFlood(int port, int idle, int slow, std::chrono::milliseconds byteEvery)
    : thread_([this, port, idle, slow, byteEvery] { run(port, idle, slow, byteEvery); }) {}

ModbusFlood::~ModbusFlood() {
  stop_.store(true);
  thread_.join();
}

void ModbusFlood::run(int port, int idle, int slow, std::chrono::milliseconds byteEvery) {
  struct Peer {
    int fd = -1;
    bool slow = false;
    std::size_t sent = 0;
    std::chrono::steady_clock::time_point nextByte;
  };
  std::vector<Peer> peers(static_cast<std::size_t>(idle + slow));
  for (int i = 0; i < slow; ++i) peers[static_cast<std::size_t>(i)].slow = true;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<pollfd> fds;
  while (!stop_.load()) {
    const auto now = std::chrono::steady_clock::now();
    for (Peer& p : peers) {
      if (p.fd < 0) {
        // Not waited for: a connection the server has not taken yet is as good.
        p.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        (void)::connect(p.fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        p.sent = 0;
        p.nextByte = now + byteEvery;
        // Counts attempts, not established connections, as the result of connect is dropped.
        connects_.fetch_add(1);
      } else if (p.slow && p.sent < kUnfinishedModbusRead.size() && now >= p.nextByte &&
                 ::send(p.fd, &kUnfinishedModbusRead[p.sent], 1, MSG_NOSIGNAL | MSG_DONTWAIT) ==
                     1) {
        ++p.sent;
        p.nextByte = now + byteEvery;
      }
    }
    fds.clear();
    for (const Peer& p : peers) fds.push_back({p.fd, POLLIN, 0});
    // The 10 ms limit also paces the loop: it bounds the delay before a due byte, a reconnect or a
    // stop is noticed.
    if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
    for (std::size_t i = 0; i < peers.size(); ++i) {
      if (fds[i].revents == 0) continue;
      std::uint8_t b = 0;
      const ssize_t n = ::recv(peers[i].fd, &b, 1, MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      // The server never answers these: whatever comes is the end.
      ::close(peers[i].fd);
      // A negative fd makes the next pass reconnect and start the request from its first byte.
      peers[i].fd = -1;
      closed_.fetch_add(1);
    }
  }
  for (const Peer& p : peers)
    if (p.fd >= 0) ::close(p.fd);
}

}  // namespace vzr::test
