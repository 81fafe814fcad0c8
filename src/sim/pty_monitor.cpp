#include "sim/pty_monitor.h"

#include <cmath>

#include <algorithm>
#include <array>

namespace vzr::sim {

namespace {

// How long one loop turn waits for bytes, so a stop request or a timed fault
// is noticed promptly.
constexpr auto kTurn = std::chrono::milliseconds(20);

std::chrono::microseconds wireTime(double baud, std::size_t bytes) {
  if (!(baud > 0.0)) return std::chrono::microseconds(0);
  return std::chrono::microseconds(std::llround(static_cast<double>(bytes) * 10.0 * 1e6 / baud));
}

}  // namespace

PtyMonitor::PtyMonitor(const MonitorOptions& options)
    : options_(options), created_(Clock::now()), device_(options), line_(options.link) {}

Result<std::unique_ptr<PtyMonitor>> PtyMonitor::create(const MonitorOptions& options) {
  if (!options.link.empty()) {
    // Checked before attaching, because the rename in PtyLink::pointLink would replace a regular
    // file at that path.
    if (Status s = checkLinkPath(options.link); !s) return s.failure();
  }
  std::unique_ptr<PtyMonitor> monitor(new PtyMonitor(options));
  {
    const std::lock_guard lock(monitor->mutex_);
    if (Status s = monitor->attachLocked(); !s) return s.failure();
  }
  return monitor;
}

PtyMonitor::~PtyMonitor() {
  // Joined before mutex_ is taken: the serving loop locks it every turn, so joining while holding
  // it would deadlock.
  stop();
  const std::lock_guard lock(mutex_);
  hangUpLocked();
}

std::string PtyMonitor::devicePath() const {
  // The link path is returned even while hung up, when the link itself is gone.
  if (!options_.link.empty()) return options_.link;
  return slavePath();
}

std::string PtyMonitor::slavePath() const {
  const std::lock_guard lock(mutex_);
  return line_.slavePath();
}

Status PtyMonitor::attachLocked() {
  if (Status s = line_.attach(); !s) return s;
  parser_.reset();
  return Status::success();
}

void PtyMonitor::hangUpLocked() {
  if (!line_.attached()) return;
  line_.hangUp();
  parser_.reset();
  pending_.clear();
}

void PtyMonitor::hangUp() {
  const std::lock_guard lock(mutex_);
  hangUpLocked();
}

Status PtyMonitor::reattach() {
  const std::lock_guard lock(mutex_);
  if (line_.attached()) return Status::success();
  // Cancels a scheduled reattachment, so the serving loop does not retry if this attempt fails.
  reattachAt_.reset();
  return attachLocked();
}

bool PtyMonitor::hungUp() const {
  const std::lock_guard lock(mutex_);
  return !line_.attached();
}

void PtyMonitor::setStopped(bool on) {
  device_.setStopped(on);
}
void PtyMonitor::setSilent(bool on) {
  device_.setSilent(on);
}
void PtyMonitor::setNoiseHz(double hz) {
  device_.setNoiseHz(hz);
}
void PtyMonitor::setGarbageFraction(double fraction) {
  device_.setGarbageFraction(fraction);
}
void PtyMonitor::setShortFrameFraction(double fraction) {
  device_.setShortFrameFraction(fraction);
}
void PtyMonitor::setBurstFraction(double fraction) {
  device_.setBurstFraction(fraction);
}

void PtyMonitor::setWriteObserver(std::function<void(std::span<const std::uint8_t>)> observer) {
  // The observer runs under this same mutex, so once this returns the previous one is no longer
  // running.
  const std::lock_guard lock(mutex_);
  writeObserver_ = std::move(observer);
}

std::vector<PtyMonitor::Clock::time_point> PtyMonitor::requestTimes() const {
  const std::lock_guard lock(mutex_);
  return {requestTimes_.begin(), requestTimes_.end()};
}

double PtyMonitor::elapsedSeconds() const {
  if (options_.depositionSeconds) return options_.depositionSeconds();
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
  // Lets one caller serve at a time, whether on its own thread or on that of start().
  if (!serving_.compare_exchange_strong(expected, true)) return;
  while (!stop.load()) {
    int fd = -1;
    std::uint64_t generation = 0;
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kTurn);
    {
      const std::lock_guard lock(mutex_);
      const auto now = Clock::now();
      timedFaultsLocked(now);
      fd = line_.fd();
      generation = line_.generation();
      if (!pending_.empty()) {
        // Rounded up, so the loop never wakes just before an answer is due.
        const auto untilDue =
            std::chrono::ceil<std::chrono::milliseconds>(pending_.front().due - now);
        // An answer due in 2.083 ms gives a 3 ms wait, an overdue one 0, and one further off than
        // a turn is capped at 20 ms.
        wait = std::clamp(untilDue, std::chrono::milliseconds(0), wait);
      }
    }
    const LineEvent seen = waitOnLine(fd, wait);
    {
      const std::lock_guard lock(mutex_);
      // What was seen belongs to a line now closed, so the turn is dropped and the next one picks
      // up the new descriptor.
      if (generation != line_.generation()) continue;  // the line was replaced under the wait
      if (seen == LineEvent::Bytes) takeRequestLocked(Clock::now());
      writeDueLocked(Clock::now());
    }
    // Nothing can arrive, but the wait would end at once again.
    if (seen == LineEvent::NobodyThere) waitOnLine(-1, wait);
  }
  serving_.store(false);
}

void PtyMonitor::timedFaultsLocked(Clock::time_point now) {
  if (options_.hangUpAfter.count() > 0 && !timedHangUpDone_ &&
      now >= created_ + options_.hangUpAfter) {
    timedHangUpDone_ = true;
    hangUpLocked();
    // Counted from the turn that noticed the hang-up, not from the configured moment.
    if (options_.reattachAfter.count() > 0) reattachAt_ = now + options_.reattachAfter;
  }
  if (reattachAt_ && now >= *reattachAt_ && !line_.attached()) {
    // A failed attempt is tried again on the next turn.
    if (attachLocked()) reattachAt_.reset();
  }
}

void PtyMonitor::takeRequestLocked(Clock::time_point now) {
  std::array<std::uint8_t, 256> buf{};
  for (;;) {
    const std::size_t n = line_.read(buf);
    if (n == 0) return;
    for (std::size_t i = 0; i < n; ++i) {
      if (!parser_.push(buf[i])) continue;
      requests_.fetch_add(1);
      requestTimes_.push_back(now);
      if (requestTimes_.size() > kRequestTimesKept) requestTimes_.pop_front();
      if (device_.silent()) continue;
      const double seconds = options_.depositionSeconds
                                 ? options_.depositionSeconds()
                                 : std::chrono::duration<double>(now - created_).count();
      std::vector<std::uint8_t> bytes = device_.answer(seconds);
      // Answers leave one after another, each taking its time on the wire.
      const auto due = std::max(now, lineFreeAt_) + wireTime(options_.baud, bytes.size());
      lineFreeAt_ = due;
      pending_.push_back({due, std::move(bytes)});
    }
  }
}

void PtyMonitor::writeDueLocked(Clock::time_point now) {
  // lineFreeAt_ never moves back, so the queue is ordered by due time and checking the front is
  // enough.
  while (!pending_.empty() && pending_.front().due <= now) {
    const auto& bytes = pending_.front().bytes;
    // A full queue means nobody reads the line; the answer is lost as it
    // would be on a wire.
    const std::size_t n = line_.write(bytes);
    if (n > 0) {
      answered_.fetch_add(1);
      // Called with mutex_ held: an observer that calls a method locking it, such as hangUp(),
      // would deadlock.
      if (writeObserver_) writeObserver_(std::span(bytes.data(), n));
    }
    pending_.pop_front();
  }
}

}  // namespace vzr::sim
