#include "sim/pty_monitor.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "link/frame.h"

namespace vzr::sim {

namespace {

// How long one loop turn waits for bytes, so a stop request or a timed fault
// is noticed promptly.
constexpr auto kTurn = std::chrono::milliseconds(20);

std::string errorText(int err) {
  return std::strerror(err);
}

Failure failure(MonitorFailure kind, const std::string& what, int err) {
  return Failure{kind, what + ": " + errorText(err)};
}

void makeRaw(termios& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

// ptsname() shares one buffer among all callers of the process.
std::mutex ptsnameMutex;

struct Line {
  int fd = -1;
  std::string slave;
};

Result<Line> openLine() {
  const int fd = posix_openpt(O_RDWR | O_NOCTTY);
  if (fd < 0) return failure(kPtyFailed, "cannot open a pseudo-terminal", errno);
  const auto fail = [fd](const char* what) {
    const int err = errno;
    ::close(fd);
    return failure(kPtyFailed, what, err);
  };
  if (grantpt(fd) != 0) return fail("cannot grant the pseudo-terminal");
  if (unlockpt(fd) != 0) return fail("cannot unlock the pseudo-terminal");
  std::string slave;
  {
    const std::lock_guard lock(ptsnameMutex);
    const char* name = ptsname(fd);
    if (name == nullptr) return fail("cannot name the pseudo-terminal");
    slave = name;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    return fail("cannot make the pseudo-terminal non-blocking");
  }
  if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) return fail("cannot set close-on-exec");
  // Raw on both sides: without it the line would echo answers back as if the
  // program had sent them, and translate bytes such as 0x0D.
  termios t{};
  if (tcgetattr(fd, &t) != 0) return fail("cannot read the line settings");
  makeRaw(t);
  cfsetispeed(&t, B19200);
  cfsetospeed(&t, B19200);
  if (tcsetattr(fd, TCSANOW, &t) != 0) return fail("cannot set raw mode");
  return Line{fd, std::move(slave)};
}

std::chrono::microseconds wireTime(double baud, std::size_t bytes) {
  if (!(baud > 0.0)) return std::chrono::microseconds(0);
  return std::chrono::microseconds(
      static_cast<std::int64_t>(static_cast<double>(bytes) * 10.0 * 1e6 / baud + 0.5));
}

}  // namespace

PtyMonitor::PtyMonitor(const MonitorOptions& options)
    : options_(options),
      created_(Clock::now()),
      stopped_(options.stopped),
      silent_(options.silent),
      noiseHz_(options.noiseHz),
      garbageFraction_(options.garbageFraction),
      shortFrameFraction_(options.shortFrameFraction),
      burstFraction_(options.burstFraction),
      random_(options.seed ? *options.seed : std::random_device{}()) {}

Result<std::unique_ptr<PtyMonitor>> PtyMonitor::create(const MonitorOptions& options) {
  if (!options.link.empty()) {
    struct stat st {};
    if (lstat(options.link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
      return Failure{kLinkFailed,
                     options.link + " exists and is not a symbolic link; it is left as it is"};
    }
  }
  std::unique_ptr<PtyMonitor> monitor(new PtyMonitor(options));
  {
    const std::lock_guard lock(monitor->mutex_);
    if (Status s = monitor->attachLocked(); !s) return s.failure();
  }
  return monitor;
}

PtyMonitor::~PtyMonitor() {
  stop();
  const std::lock_guard lock(mutex_);
  hangUpLocked();
}

std::string PtyMonitor::devicePath() const {
  if (!options_.link.empty()) return options_.link;
  return slavePath();
}

std::string PtyMonitor::slavePath() const {
  const std::lock_guard lock(mutex_);
  return slavePath_;
}

Status PtyMonitor::attachLocked() {
  Result<Line> line = openLine();
  if (!line) return line.failure();
  if (!options_.link.empty()) {
    if (Status s = pointLinkLocked(line->slave); !s) {
      ::close(line->fd);
      return s;
    }
  }
  master_ = line->fd;
  slavePath_ = line->slave;
  ++generation_;
  parser_.reset();
  return Status::success();
}

void PtyMonitor::hangUpLocked() {
  if (master_ < 0) return;
  ::close(master_);
  master_ = -1;
  slavePath_.clear();
  ++generation_;
  parser_.reset();
  pending_.clear();
  removeLinkLocked();
}

Status PtyMonitor::pointLinkLocked(const std::string& target) {
  // A new link is made beside the old one and renamed over it, so the path
  // never points nowhere while it is being moved to the new line.
  const std::string temp = options_.link + ".new-" + std::to_string(getpid());
  ::unlink(temp.c_str());
  if (::symlink(target.c_str(), temp.c_str()) != 0) {
    return failure(kLinkFailed, "cannot make the link " + options_.link, errno);
  }
  if (::rename(temp.c_str(), options_.link.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return failure(kLinkFailed, "cannot make the link " + options_.link, err);
  }
  linkMade_ = true;
  return Status::success();
}

void PtyMonitor::removeLinkLocked() {
  if (!linkMade_) return;
  linkMade_ = false;
  struct stat st {};
  // Only a link is ours to remove; something else put there meanwhile stays.
  if (lstat(options_.link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    ::unlink(options_.link.c_str());
  }
}

void PtyMonitor::hangUp() {
  const std::lock_guard lock(mutex_);
  hangUpLocked();
}

Status PtyMonitor::reattach() {
  const std::lock_guard lock(mutex_);
  if (master_ >= 0) return Status::success();
  reattachAt_.reset();
  return attachLocked();
}

bool PtyMonitor::hungUp() const {
  const std::lock_guard lock(mutex_);
  return master_ < 0;
}

void PtyMonitor::setStopped(bool on) {
  stopped_.store(on);
}
void PtyMonitor::setSilent(bool on) {
  silent_.store(on);
}
void PtyMonitor::setNoiseHz(double hz) {
  noiseHz_.store(hz);
}
void PtyMonitor::setGarbageFraction(double fraction) {
  garbageFraction_.store(fraction);
}
void PtyMonitor::setShortFrameFraction(double fraction) {
  shortFrameFraction_.store(fraction);
}
void PtyMonitor::setBurstFraction(double fraction) {
  burstFraction_.store(fraction);
}

void PtyMonitor::setWriteObserver(std::function<void(std::span<const std::uint8_t>)> observer) {
  const std::lock_guard lock(mutex_);
  writeObserver_ = std::move(observer);
}

std::vector<PtyMonitor::Clock::time_point> PtyMonitor::requestTimes() const {
  const std::lock_guard lock(mutex_);
  return {requestTimes_.begin(), requestTimes_.end()};
}

double PtyMonitor::elapsedSeconds() const {
  return std::chrono::duration<double>(Clock::now() - created_).count();
}

void PtyMonitor::start() {
  const std::lock_guard lock(threadMutex_);
  if (thread_.joinable()) return;
  threadStop_.store(false);
  thread_ = std::thread([this] { run(threadStop_); });
}

void PtyMonitor::stop() {
  const std::lock_guard lock(threadMutex_);
  if (!thread_.joinable()) return;
  threadStop_.store(true);
  thread_.join();
}

void PtyMonitor::run(std::atomic<bool>& stop) {
  bool expected = false;
  if (!serving_.compare_exchange_strong(expected, true)) return;
  while (!stop.load()) {
    int fd = -1;
    std::uint64_t generation = 0;
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kTurn);
    {
      const std::lock_guard lock(mutex_);
      const auto now = Clock::now();
      timedFaultsLocked(now);
      fd = master_;
      generation = generation_;
      if (!pending_.empty()) {
        // Rounded up, so the loop never wakes just before an answer is due.
        const auto untilDue =
            std::chrono::ceil<std::chrono::milliseconds>(pending_.front().due - now);
        wait = std::clamp(untilDue, std::chrono::milliseconds(0), wait);
      }
    }
    pollfd p{fd, POLLIN, 0};
    const int ready =
        ::poll(fd >= 0 ? &p : nullptr, fd >= 0 ? 1 : 0, static_cast<int>(wait.count()));
    bool idle = false;
    {
      const std::lock_guard lock(mutex_);
      if (generation != generation_) continue;  // the line was replaced under the wait
      const auto now = Clock::now();
      if (ready > 0 && (p.revents & POLLIN) != 0) {
        takeRequestLocked(now);
      } else if (ready > 0) {
        // No program has the slave open (POLLHUP): nothing can arrive, but
        // poll would report it at once again.
        idle = true;
      }
      writeDueLocked(Clock::now());
    }
    if (idle) ::poll(nullptr, 0, static_cast<int>(wait.count()));
  }
  serving_.store(false);
}

void PtyMonitor::timedFaultsLocked(Clock::time_point now) {
  if (options_.hangUpAfter.count() > 0 && !timedHangUpDone_ &&
      now >= created_ + options_.hangUpAfter) {
    timedHangUpDone_ = true;
    hangUpLocked();
    if (options_.reattachAfter.count() > 0) reattachAt_ = now + options_.reattachAfter;
  }
  if (reattachAt_ && now >= *reattachAt_ && master_ < 0) {
    // A failed attempt is tried again on the next turn.
    if (attachLocked()) reattachAt_.reset();
  }
}

void PtyMonitor::takeRequestLocked(Clock::time_point now) {
  std::array<std::uint8_t, 256> buf{};
  for (;;) {
    const ssize_t n = ::read(master_, buf.data(), buf.size());
    if (n <= 0) return;  // drained (EAGAIN), or nobody on the line (EIO)
    for (ssize_t i = 0; i < n; ++i) {
      if (!parser_.push(buf[static_cast<std::size_t>(i)])) continue;
      requests_.fetch_add(1);
      requestTimes_.push_back(now);
      if (requestTimes_.size() > kRequestTimesKept) requestTimes_.pop_front();
      if (silent_.load()) continue;
      std::vector<std::uint8_t> bytes = answerLocked(now);
      // Answers leave one after another, each taking its time on the wire.
      const auto due = std::max(now, lineFreeAt_) + wireTime(options_.baud, bytes.size());
      lineFreeAt_ = due;
      pending_.push_back({due, std::move(bytes)});
    }
  }
}

std::vector<std::uint8_t> PtyMonitor::answerLocked(Clock::time_point now) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> byte(0, 255);
  if (unit(random_) < garbageFraction_.load()) {
    std::vector<std::uint8_t> junk(std::uniform_int_distribution<std::size_t>(1, 8)(random_));
    for (auto& b : junk) b = static_cast<std::uint8_t>(byte(random_));
    return junk;
  }
  const double seconds = std::chrono::duration<double>(now - created_).count();
  const auto reading = [&] {
    double hz = options_.replay ? options_.replay->frequencyAt(seconds)
                                : frequencyAfter(options_.crystal, seconds);
    if (const double noise = noiseHz_.load(); noise > 0.0) {
      hz += std::uniform_real_distribution<double>(-noise, noise)(random_);
    }
    const bool oscillating =
        !stopped_.load() && (!options_.replay || options_.replay->oscillatingAt(seconds));
    const auto bytes = encodeFrame(
        {static_cast<std::uint8_t>(oscillating ? kGenerationBit : 0), countForFrequency(hz)});
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  };
  std::vector<std::uint8_t> frame = reading();
  if (unit(random_) < shortFrameFraction_.load()) {
    frame.resize(std::uniform_int_distribution<std::size_t>(2, 3)(random_));
  } else if (const double burst = burstFraction_.load(); burst > 0.0 && unit(random_) < burst) {
    const std::size_t frames = std::uniform_int_distribution<std::size_t>(2, 20)(random_);
    for (std::size_t i = 1; i < frames; ++i) {
      const auto more = reading();
      frame.insert(frame.end(), more.begin(), more.end());
    }
  }
  return frame;
}

void PtyMonitor::writeDueLocked(Clock::time_point now) {
  while (!pending_.empty() && pending_.front().due <= now) {
    const auto& bytes = pending_.front().bytes;
    // A full queue means nobody reads the line; the answer is lost as it
    // would be on a wire.
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      answered_.fetch_add(1);
      if (writeObserver_) writeObserver_(std::span(bytes.data(), static_cast<std::size_t>(n)));
    }
    pending_.pop_front();
  }
}

}  // namespace vzr::sim
