/*
 * One detached thread polls a wake pipe, a loopback listener and the two ends of a tunnel, and
 * moves bytes between them. An accepted client goes through the phases Greeting, Auth and Request
 * in negotiate(), which then connects to the broker. From there serveClient() and serveBroker()
 * each read one side, queue the bytes for the other and write what the socket takes. The public
 * object shares a Shared block with the thread: tunnel state belongs to the thread alone, while
 * the outcome goes through a mutex and the counters are atomics.
 */
#include "plant/mqtt_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <random>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "base/background_thread.h"

namespace vzr {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The longest the serving thread sleeps: the deadlines are looked at this often.
constexpr int kLongestPollMs = 250;
// Bytes held for a side that does not take them yet; while this is full, the
// other side is not read.
constexpr std::size_t kMostHeld = std::size_t{64} * 1024;
// Room is checked before a read, so one read can carry a queue past kMostHeld by up to this much.
constexpr std::size_t kReadChunk = std::size_t{16} * 1024;

// SOCKS5 (RFC 1928, RFC 1929).
constexpr std::uint8_t kSocksVersion = 5;
constexpr std::uint8_t kUserPassword = 2;
constexpr std::uint8_t kNoMethod = 0xFF;
constexpr std::uint8_t kAuthVersion = 1;
constexpr std::uint8_t kConnect = 1;
constexpr std::uint8_t kIpv4 = 1;
constexpr std::uint8_t kDomain = 3;
constexpr std::uint8_t kIpv6 = 4;

// Monotonic, so a change of the wall clock neither shortens nor stretches a deadline.
std::int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             SteadyClock::now().time_since_epoch())
      .count();
}

// Resetting the caller's variable to -1 makes a second call harmless, which endTunnel() and the
// destructor of Shared rely on.
void closeFd(int& fd) {
  if (fd >= 0) (void)::close(fd);
  fd = -1;
}

// Eight draws give four hex digits each, 32 characters in all, which fits the one-byte length
// fields of RFC 1929. The lowest digit comes first: a draw ending in 0x1234 adds "4321".
std::string randomToken() {
  std::random_device random;
  constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 8; ++i) {
    const unsigned v = random();
    for (int k = 0; k < 4; ++k) out += kHex[(v >> (4 * k)) & 15];
  }
  return out;
}

// Compares without stopping at the first difference, so that the time taken
// tells nothing of the password.
bool sameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char d = 0;
  for (std::size_t i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
  return d == 0;
}

// Turns off Nagle's algorithm, so that small packets are not held back waiting for an
// acknowledgement. A failure is ignored because the connection works without it.
void noDelay(int fd) {
  const int one = 1;
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// The SOCKS reply code for a failure to reach the broker.
std::uint8_t replyCode(RelayEnd end) {
  switch (end) {
    case RelayEnd::Refused:
      return 5;
    case RelayEnd::Unreachable:
      return 3;
    case RelayEnd::TimedOut:
      return 6;
    default:
      // Look-up failures end up here too: the client gets a coarse code, while the exact reason
      // goes through record().
      return 4;  // host unreachable
  }
}

struct Failed {
  RelayEnd end;
  std::uint64_t figure = 0;
};

// Waits until fd is writable (its connection made) or `ms` pass.
bool connected(int fd, int ms, int& error) {
  pollfd p{fd, POLLOUT, 0};
  int n = 0;
  do {
    n = ::poll(&p, 1, ms);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    error = ETIMEDOUT;
    return false;
  }
  // A socket also polls as ready when its connect failed, so readiness alone proves nothing.
  // SO_ERROR gives the result, and 0 means the connection is made.
  socklen_t len = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
  return error == 0;
}

}  // namespace

// Owned jointly by the MqttRelay and the serving thread, so the descriptors stay open until both
// have let go. Whichever is last runs the destructor.
struct MqttRelay::Shared {
  Shared(std::string h, int p, bool withTls, RelayLimits l)
      : host(std::move(h)), brokerPort(p), tls(withTls), limits(l) {}
  ~Shared() {
    closeFd(listener);
    closeFd(wake[0]);
    closeFd(wake[1]);
  }

  const std::string host;
  const int brokerPort;
  const bool tls;
  const RelayLimits limits;
  const std::string user = randomToken();
  const std::string password = randomToken();
  int listener = -1;
  int port = 0;
  std::array<int, 2> wake{-1, -1};

  std::mutex mutex;
  // Holds only the latest end: a new record() replaces one that was not taken.
  std::optional<RelayOutcome> outcome;  // guarded by mutex
  std::atomic<std::uint64_t> tunnels{0};
  std::atomic<std::uint64_t> refused{0};
  std::atomic<std::uint64_t> fromBroker{0};

  // The serving thread's one connection of the library.
  enum class Phase { None, Greeting, Auth, Request, Relaying };
  // Touched by the serving thread alone and therefore not locked. A default-constructed Tunnel is
  // the idle state.
  struct Tunnel {
    Phase phase = Phase::None;
    int client = -1;
    int server = -1;
    std::string in;        // the SOCKS exchange read so far
    std::string toClient;  // held for the library
    std::string toServer;  // held for the broker
    // Set once in accept() for the whole SOCKS exchange, and not looked at once the phase is
    // Relaying.
    std::int64_t deadlineMs = 0;
    std::optional<BrokerStreamGuard> guard;
  } t;

  void record(RelayEnd end, std::uint64_t figure = 0) {
    const std::lock_guard lock(mutex);
    outcome = RelayOutcome{end, figure};
  }

  // Closes before resetting, since the assignment overwrites the descriptors. It also drops unsent
  // bytes and the guard, so callers flush what should still go out first.
  void endTunnel() {
    closeFd(t.client);
    closeFd(t.server);
    t = Tunnel{};
  }

  // Writes what is held for fd; false when fd is gone.
  static bool flush(int fd, std::string& held) {
    while (!held.empty()) {
      const ssize_t n = ::send(fd, held.data(), held.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      // A full socket buffer counts as success: the rest stays in `held`, and run() asks for
      // POLLOUT while it is not empty.
      if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
      held.erase(0, static_cast<std::size_t>(n));
    }
    return true;
  }

  void reply(std::string_view bytes) {
    t.toClient.append(bytes);
    (void)flush(t.client, t.toClient);
  }

  // Runs on the serving thread and blocks it, so during a look-up or a connect no other socket is
  // served and the wake pipe is not seen.
  std::variant<int, Failed> reachBroker() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(brokerPort);
    const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) {
      const bool unknown = rc == EAI_NONAME
#ifdef EAI_NODATA
                           || rc == EAI_NODATA
#endif
          ;
      // Some systems number these errors below zero, so the sign is dropped to fit the unsigned
      // figure: -3 is reported as 3.
      return Failed{unknown ? RelayEnd::NoSuchHost : RelayEnd::LookupFailed,
                    static_cast<std::uint64_t>(rc < 0 ? -rc : rc)};
    }
    // The time starts after the look-up and is shared by all addresses. With a limit of 5000 ms, a
    // first address that fails after 3000 leaves 2000 for the next.
    const std::int64_t until = steadyMs() + limits.connectTimeout.count();
    int error = ENETUNREACH;
    int fd = -1;
    for (const addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
      const int s =
          ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      // One address family may be unavailable while another works, so the loop goes on to the next
      // address.
      if (s < 0) {
        error = errno;
        continue;
      }
      const int left = static_cast<int>(std::max<std::int64_t>(until - steadyMs(), 0));
      if (::connect(s, a->ai_addr, a->ai_addrlen) == 0 ||
          (errno == EINPROGRESS && connected(s, left, error))) {
        fd = s;
      } else {
        if (errno != EINPROGRESS) error = errno;
        (void)::close(s);
      }
      if (steadyMs() >= until) break;
    }
    ::freeaddrinfo(found);
    if (fd >= 0) return fd;
    switch (error) {
      case ECONNREFUSED:
        return Failed{RelayEnd::Refused};
      case ETIMEDOUT:
        return Failed{RelayEnd::TimedOut};
      default:
        return Failed{RelayEnd::Unreachable, static_cast<std::uint64_t>(error)};
    }
  }

  // The SOCKS exchange, as far as the bytes read allow; false when the
  // client is to be closed.
  bool negotiate() {
    // Bytes may arrive split or several messages at once. Each phase returns true, consuming
    // nothing, until its message is complete, then erases exactly that message and falls through
    // to the next phase.
    std::string& in = t.in;
    if (t.phase == Phase::Greeting) {
      if (in.size() < 2) return true;
      const std::size_t n = static_cast<unsigned char>(in[1]);
      // Version, count, then one byte for each method: 05 01 02 has n = 1 and is complete at 3
      // bytes.
      if (in.size() < 2 + n) return true;
      const std::string_view methods(in.data() + 2, n);
      if (static_cast<unsigned char>(in[0]) != kSocksVersion ||
          methods.find(static_cast<char>(kUserPassword)) == std::string_view::npos) {
        reply(std::string{static_cast<char>(kSocksVersion), static_cast<char>(kNoMethod)});
        refused.fetch_add(1);
        return false;
      }
      in.erase(0, 2 + n);
      reply(std::string{static_cast<char>(kSocksVersion), static_cast<char>(kUserPassword)});
      t.phase = Phase::Auth;
    }
    if (t.phase == Phase::Auth) {
      if (in.size() < 2) return true;
      const std::size_t ulen = static_cast<unsigned char>(in[1]);
      if (in.size() < 3 + ulen) return true;
      const std::size_t plen = static_cast<unsigned char>(in[2 + ulen]);
      // Version, a length and the name, a length and the password. With the relay's own
      // 32-character tokens that is 3 + 32 + 32 = 67 bytes.
      if (in.size() < 3 + ulen + plen) return true;
      const bool ok = static_cast<unsigned char>(in[0]) == kAuthVersion &&
                      sameSecret(std::string_view(in).substr(2, ulen), user) &&
                      sameSecret(std::string_view(in).substr(3 + ulen, plen), password);
      in.erase(0, 3 + ulen + plen);
      reply(std::string{static_cast<char>(kAuthVersion), ok ? '\0' : '\1'});
      if (!ok) {
        refused.fetch_add(1);
        return false;
      }
      t.phase = Phase::Request;
    }
    if (t.phase == Phase::Request) {
      // The fifth byte is needed because for a domain name it holds the name's length.
      if (in.size() < 5) return true;
      const auto type = static_cast<unsigned char>(in[3]);
      const std::size_t address = type == kIpv4     ? 4
                                  : type == kIpv6   ? 16
                                  : type == kDomain ? 1 + static_cast<unsigned char>(in[4])
                                                    : 0;
      if (address == 0 || static_cast<unsigned char>(in[1]) != kConnect) return false;
      // Four header bytes, the address and a two-byte port: 10 bytes for IPv4. A 9-character name
      // has address = 1 + 9, so 16 bytes.
      if (in.size() < 4 + address + 2) return true;
      in.erase(0, 4 + address + 2);
      // The broker is the one given to the relay, whatever the request names.
      auto reached = reachBroker();
      if (const Failed* f = std::get_if<Failed>(&reached)) {
        // Recorded before the reply, so that the outcome is already there when the library learns
        // of the failure.
        record(f->end, f->figure);
        reply(std::string{static_cast<char>(kSocksVersion), static_cast<char>(replyCode(f->end)), 0,
                          kIpv4, 0, 0, 0, 0, 0, 0});
        return false;
      }
      t.server = std::get<int>(reached);
      noDelay(t.server);
      reply(std::string{static_cast<char>(kSocksVersion), 0, 0, kIpv4, 0, 0, 0, 0, 0, 0});
      t.phase = Phase::Relaying;
      // Must be in place before the first broker byte is read: serveBroker() dereferences the
      // guard without a check.
      t.guard.emplace(tls, limits, steadyMs());
      tunnels.fetch_add(1);
      // What the client sent after its request belongs to the broker.
      t.toServer = std::move(in);
      // A moved-from string has unspecified contents, so it is emptied explicitly.
      in.clear();
    }
    return true;
  }

  // Reads what fd has; false at its end or an error.
  static bool readSome(int fd, std::string& out) {
    char buffer[kReadChunk];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    // Nothing to read just now is not an end: the result is true with `out` unchanged, so callers
    // must allow for no new bytes.
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    if (n == 0) return false;
    out.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  void serveClient(short ready) {
    if ((ready & POLLOUT) != 0 && !flush(t.client, t.toClient)) {
      record(RelayEnd::ClientClosed);
      return endTunnel();
    }
    if ((ready & (POLLIN | POLLHUP | POLLERR)) == 0) return;
    if (t.phase != Phase::Relaying) {
      // An exchange that breaks off here leaves no outcome, except when negotiate() recorded a
      // failure to reach the broker.
      if (!readSome(t.client, t.in) || !negotiate()) return endTunnel();
      return;
    }
    if (!readSome(t.client, t.toServer)) {
      // The library is done with it: what it said last (a DISCONNECT) goes on.
      (void)flush(t.server, t.toServer);
      record(RelayEnd::ClientClosed);
      return endTunnel();
    }
    if (!flush(t.server, t.toServer)) {
      record(RelayEnd::BrokerClosed);
      endTunnel();
    }
  }

  void serveBroker(short ready) {
    if ((ready & POLLOUT) != 0 && !flush(t.server, t.toServer)) {
      record(RelayEnd::BrokerClosed);
      return endTunnel();
    }
    if ((ready & (POLLIN | POLLHUP | POLLERR)) == 0) return;
    std::string got;
    const bool open = readSome(t.server, got);
    if (!got.empty()) {
      // The guard sees the bytes before they are queued. On a breach this whole chunk is dropped,
      // along with whatever was still held for the client.
      const auto breach = t.guard->take(
          std::span(reinterpret_cast<const std::uint8_t*>(got.data()), got.size()), steadyMs());
      if (breach) {
        record(breach->end, breach->figure);
        return endTunnel();
      }
      fromBroker.fetch_add(got.size());
      t.toClient += got;
    }
    if (!open) {
      (void)flush(t.client, t.toClient);
      record(RelayEnd::BrokerClosed);
      return endTunnel();
    }
    if (!flush(t.client, t.toClient)) {
      record(RelayEnd::ClientClosed);
      endTunnel();
    }
  }

  void accept() {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    // The library makes one connection at a time: a new one means it gave
    // the former up.
    if (t.phase != Phase::None) {
      record(RelayEnd::ClientClosed);
      endTunnel();
    }
    noDelay(fd);
    t.phase = Phase::Greeting;
    t.client = fd;
    t.deadlineMs = steadyMs() + limits.greetingTimeout.count();
  }

  void run() {
    becomeBackgroundThread();
    std::vector<pollfd> fds;
    for (;;) {
      fds.clear();
      // The order is fixed, as the code below goes by index: 0 wake pipe, 1 listener, 2 client, 3
      // broker. An absent side has descriptor -1, which poll() skips with revents 0.
      fds.push_back({wake[0], POLLIN, 0});
      fds.push_back({listener, POLLIN, 0});
      const bool relaying = t.phase == Phase::Relaying;
      auto events = [](bool read, bool write) {
        return static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0));
      };
      fds.push_back(
          {t.client, events(!relaying || t.toServer.size() < kMostHeld, !t.toClient.empty()), 0});
      fds.push_back({relaying ? t.server : -1,
                     events(t.toClient.size() < kMostHeld, !t.toServer.empty()), 0});
      if (::poll(fds.data(), fds.size(), kLongestPollMs) < 0 && errno != EINTR) break;
      // The byte is not read out, since any event on the pipe ends the loop for good.
      if (fds[0].revents != 0) break;
      if (fds[1].revents != 0) accept();
      // A tunnel given up in this pass is not served with what was polled for it.
      if (fds[2].fd >= 0 && fds[2].fd == t.client) serveClient(fds[2].revents);
      if (t.phase == Phase::Relaying && fds[3].fd >= 0 && fds[3].fd == t.server)
        serveBroker(fds[3].revents);
      if (t.phase != Phase::None && t.phase != Phase::Relaying && steadyMs() > t.deadlineMs)
        endTunnel();
    }
    endTunnel();
  }
};

MqttRelay::MqttRelay(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

// On an early return the last reference to `s` goes, and its destructor closes whatever was
// opened.
Result<std::unique_ptr<MqttRelay>> MqttRelay::open(std::string host, int port, bool tls,
                                                   RelayLimits limits) {
  auto s = std::make_shared<Shared>(std::move(host), port, tls, limits);
  const Failure noRoom{0, "нет ресурсов системы для связи с брокером"};
  s->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s->listener < 0) return noRoom;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // Port 0 lets the system choose a free one; getsockname() then writes it back into `a`.
  if (::bind(s->listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(s->listener, 4) != 0 ||
      ::getsockname(s->listener, reinterpret_cast<sockaddr*>(&a), &len) != 0 ||
      ::pipe2(s->wake.data(), O_CLOEXEC | O_NONBLOCK) != 0)
    return noRoom;
  s->port = ntohs(a.sin_port);
  // The thread takes its own reference. Descriptors and port are set before it starts, which is
  // why they can be read without a lock.
  std::thread([s] { s->run(); }).detach();
  return std::unique_ptr<MqttRelay>(new MqttRelay(s));
}

// Only signals and does not wait for the thread, which may still be in a look-up. The pipe is open
// here because shared_ still holds the block.
MqttRelay::~MqttRelay() {
  const char stop = 1;
  (void)!::write(shared_->wake[1], &stop, 1);
}

int MqttRelay::port() const {
  return shared_->port;
}

const std::string& MqttRelay::user() const {
  return shared_->user;
}

const std::string& MqttRelay::password() const {
  return shared_->password;
}

// Reads and clears under one lock, so an outcome recorded meanwhile is not lost.
std::optional<RelayOutcome> MqttRelay::takeOutcome() {
  const std::lock_guard lock(shared_->mutex);
  return std::exchange(shared_->outcome, std::nullopt);
}

// The counters are loaded one by one, so they may not belong to the same instant.
MqttRelay::Stats MqttRelay::stats() const {
  Stats st;
  st.tunnels = shared_->tunnels.load();
  st.refused = shared_->refused.load();
  st.fromBroker = shared_->fromBroker.load();
  return st;
}

}  // namespace vzr
