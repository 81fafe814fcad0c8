#include "plant/modbus_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <list>
#include <optional>
#include <thread>
#include <vector>

#include "base/background_thread.h"
#include "base/version.h"
#include "plant/modbus_request.h"
#include "plant/modbus_responder.h"

namespace vzr {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The longest the serving thread sleeps: the limits are looked at this often.
constexpr int kLongestPollMs = 250;
// Connections the system holds for the server before it takes them, while
// newcomers wait for a place; beyond them a client's connection is dropped
// by the system and tried again by the client a second later or more.
constexpr int kQueued = 64;

struct Connection {
  int fd = -1;
  ModbusFramer framer;
  SteadyClock::time_point accepted;
  SteadyClock::time_point lastHeard;
  SteadyClock::time_point begun;  // when the frame now held began
  // When its last whole request was answered; none yet for a newcomer.
  std::optional<SteadyClock::time_point> lastAnswered;
};

void closeFd(int fd) {
  if (fd >= 0) (void)::close(fd);
}

}  // namespace

struct ModbusServer::Shared {
  // The responder is built from the member `options`, not from the moved `o`, so `options` must
  // stay declared before it.
  Shared(ModbusOptions o) : options(std::move(o)), responder(options.endpoint) {}
  ~Shared() {
    // Not joinable when start failed before the thread was made; then only the descriptors are
    // closed.
    if (thread.joinable()) {
      const char stop = 1;
      (void)!::write(wake[1], &stop, 1);
      // The join must come before the closing below: the thread still uses these descriptors, and
      // a closed number could be given to another file at once.
      thread.join();
    }
    for (const Connection& c : connections) closeFd(c.fd);
    closeFd(listener);
    closeFd(wake[0]);
    closeFd(wake[1]);
  }

  const ModbusOptions options;
  ModbusBoard board;
  ModbusResponder responder;
  int listener = -1;
  std::array<int, 2> wake{-1, -1};
  std::thread thread;
  std::optional<clockid_t> servingClock;  // the serving thread's processor time
  // The serving thread's: the connections and the registers they are answered from.
  std::list<Connection> connections;
  std::uint64_t edition = 0;
  ModbusRegisters registers{};

  std::atomic<std::uint64_t> accepted{0};
  std::atomic<std::uint64_t> refused{0};
  std::atomic<std::uint64_t> evicted{0};
  std::atomic<std::uint64_t> requests{0};
  std::atomic<std::uint64_t> answered{0};
  std::atomic<std::uint64_t> closedBad{0};
  std::atomic<std::uint64_t> closedIdle{0};
  std::atomic<std::uint64_t> closedStuck{0};
  std::atomic<int> clients{0};

  // A connection that reads keeps its place whatever comes: only its own
  // answers count, not bytes of a request that never becomes whole.
  bool reads(const Connection& c, SteadyClock::time_point now) const {
    return c.lastAnswered && now - *c.lastAnswered < options.readingTime;
  }
  // A newcomer is given time for its first request; one that has sent part
  // of it instead has had its chance (a request is a dozen bytes, sent whole).
  bool isNew(const Connection& c, SteadyClock::time_point now) const {
    return !reads(c, now) && !c.framer.partial() && now - c.accepted < options.newcomerTime;
  }

  // The connection whose place a newcomer may have now: the one idle the
  // longest among those that neither read nor are new; none (end) else.
  std::list<Connection>::iterator yielding(SteadyClock::time_point now) {
    const auto idleSince = [](const Connection& c) { return c.lastAnswered.value_or(c.accepted); };
    auto oldest = connections.end();
    for (auto it = connections.begin(); it != connections.end(); ++it) {
      if (reads(*it, now) || isNew(*it, now)) continue;
      if (oldest == connections.end() || idleSince(*it) < idleSince(*oldest)) oldest = it;
    }
    return oldest;
  }

  // Until when newcomers are left in the system's queue: every place is
  // taken, none can be given up now, and a new connection's time will run
  // out by then. None when newcomers are taken, or closed at once because
  // every place is read from.
  std::optional<SteadyClock::time_point> waitForPlace(SteadyClock::time_point now) {
    if (static_cast<int>(connections.size()) < options.maxClients ||
        yielding(now) != connections.end())
      return std::nullopt;
    std::optional<SteadyClock::time_point> until;
    for (const Connection& c : connections)
      if (isNew(c, now))
        until = std::min(until.value_or(SteadyClock::time_point::max()),
                         c.accepted + options.newcomerTime);
    return until;
  }

  // Takes the waiting connections there are places for, each in the place
  // of the connection that yields it if the table is full, and reads what
  // each has sent while it waited, so that a request already there counts
  // before the next one is taken. False when the system has no room for
  // another connection now.
  bool acceptWaiting(SteadyClock::time_point now) {
    // Clients that connect again as fast as they are closed do not keep the
    // thread from the connections it serves.
    for (int taken = 0; taken < options.maxClients + kQueued; ++taken) {
      if (waitForPlace(now)) return true;
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM;
      if (static_cast<int>(connections.size()) >= options.maxClients) {
        const auto victim = yielding(now);
        if (victim == connections.end()) {
          refused.fetch_add(1);
          closeFd(fd);
          continue;
        }
        evicted.fetch_add(1);
        closeFd(victim->fd);
        connections.erase(victim);
      }
      // Each answer goes out at once rather than waiting for more to send.
      const int one = 1;
      (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      connections.push_back(Connection{fd, {}, now, now, now, std::nullopt});
      accepted.fetch_add(1);
      if (!serve(connections.back())) {
        closeFd(fd);
        connections.pop_back();
      }
      clients.store(static_cast<int>(connections.size()));
    }
    return true;
  }

  // False when the connection is to be closed.
  bool serve(Connection& c) {
    std::array<std::uint8_t, 1024> buffer{};
    const ssize_t n = ::recv(c.fd, buffer.data(), buffer.size(), 0);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    if (n == 0) return false;
    const auto now = SteadyClock::now();
    if (!c.framer.partial()) c.begun = now;
    c.lastHeard = now;
    c.framer.take(std::span(buffer.data(), static_cast<std::size_t>(n)));
    for (auto frame = c.framer.next(); !frame.empty(); frame = c.framer.next()) {
      requests.fetch_add(1);
      if (board.takeNewer(edition, registers)) responder.load(registers);
      if (!responder.answer(c.fd, frame)) {
        (judgeModbusRequest(frame) == ModbusVerdict::Close ? closedBad : closedStuck).fetch_add(1);
        return false;
      }
      answered.fetch_add(1);
      c.begun = now;
      c.lastAnswered = now;
    }
    if (c.framer.broken()) {
      closedBad.fetch_add(1);
      return false;
    }
    return true;
  }

  // Two limits: silence of the whole connection, and a frame begun but not finished in time even
  // though bytes keep coming.
  bool overLimit(const Connection& c, SteadyClock::time_point now) const {
    return now - c.lastHeard > options.idleLimit ||
           (c.framer.partial() && now - c.begun > options.frameLimit);
  }

  void run() {
    becomeBackgroundThread();
    std::vector<pollfd> fds;
    // Out of descriptors, the waiting connection stays readable: it is left
    // for a while rather than tried again at once and for ever.
    bool listening = true;
    for (;;) {
      const auto before = SteadyClock::now();
      const auto placeAt = listening ? waitForPlace(before) : std::nullopt;
      int timeoutMs = kLongestPollMs;
      if (placeAt) {
        const auto due = std::chrono::ceil<std::chrono::milliseconds>(*placeAt - before).count();
        timeoutMs = static_cast<int>(std::clamp<decltype(due)>(due, 1, kLongestPollMs));
      }
      fds.clear();
      fds.push_back({wake[0], POLLIN, 0});
      fds.push_back({listening && !placeAt ? listener : -1, POLLIN, 0});
      for (const Connection& c : connections) fds.push_back({c.fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR) return;
      if (fds[0].revents != 0) return;
      const auto now = SteadyClock::now();
      // The connections first, so that an answer just given counts before
      // a newcomer is given a place.
      std::size_t i = 2;
      for (auto it = connections.begin(); it != connections.end(); ++i) {
        bool keep = true;
        if (fds[i].revents != 0) keep = serve(*it);
        if (keep && overLimit(*it, now)) {
          closedIdle.fetch_add(1);
          keep = false;
        }
        if (keep) {
          ++it;
          continue;
        }
        closeFd(it->fd);
        it = connections.erase(it);
        clients.store(static_cast<int>(connections.size()));
      }
      listening = fds[1].revents == 0 || acceptWaiting(now);
    }
  }
};

// The feed posts to the board from its constructor, so `shared_` has to be there before `feed_`.
ModbusServer::ModbusServer(ModbusOptions options, ModbusSources sources)
    : shared_(std::make_unique<Shared>(std::move(options))),
      feed_(shared_->board, std::move(sources), std::string(kVersion)) {}

Result<std::unique_ptr<ModbusServer>> ModbusServer::start(ModbusOptions options,
                                                          ModbusSources sources) {
  std::unique_ptr<ModbusServer> server(new ModbusServer(std::move(options), std::move(sources)));
  Shared& s = *server->shared_;
  auto listener = s.responder.listen(kQueued);
  if (!listener) return listener.failure();
  s.listener = *listener;
  (void)::fcntl(s.listener, F_SETFL, ::fcntl(s.listener, F_GETFL) | O_NONBLOCK);
  (void)::fcntl(s.listener, F_SETFD, FD_CLOEXEC);
  sockaddr_in bound{};
  socklen_t size = sizeof bound;
  if (::getsockname(s.listener, reinterpret_cast<sockaddr*>(&bound), &size) == 0)
    server->port_ = ntohs(bound.sin_port);
  if (::pipe2(s.wake.data(), O_CLOEXEC | O_NONBLOCK) != 0)
    return Failure{errno, "modbus: нет ресурсов системы для сервера, значений по Modbus не будет"};
  s.thread = std::thread([&s] { s.run(); });
  if (clockid_t clock{}; ::pthread_getcpuclockid(s.thread.native_handle(), &clock) == 0)
    s.servingClock = clock;
  return server;
}

ModbusServer::~ModbusServer() = default;

ModbusServer::Stats ModbusServer::stats() const {
  const Shared& s = *shared_;
  Stats st;
  st.accepted = s.accepted.load();
  st.refused = s.refused.load();
  st.evicted = s.evicted.load();
  st.requests = s.requests.load();
  st.answered = s.answered.load();
  st.closedBad = s.closedBad.load();
  st.closedIdle = s.closedIdle.load();
  st.closedStuck = s.closedStuck.load();
  st.clients = s.clients.load();
  st.longestHandOver = feed_.longestHandOver();
  // The thread's own clock, read from here: the serving thread pays nothing for it.
  if (timespec used{}; s.servingClock && ::clock_gettime(*s.servingClock, &used) == 0)
    st.servingCpu = std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
  return st;
}

}  // namespace vzr
