/*
 * Writes the newest of the strings handed over on one detached thread. save puts bytes into a
 * single slot under the mutex and signals work; serve moves them out, writes them with the mutex
 * free, records the outcome and signals idle, on which wait, settle and the destructor sleep. The
 * thread co-owns this state, so it stays valid once the writer object is gone.
 */
#include "io/latest_file_writer.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "base/background_thread.h"
#include "io/file_io.h"

namespace vzr {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr auto kLongestExitWait = std::chrono::seconds(2);

}  // namespace

struct LatestFileWriter::Shared {
  Shared(std::string file, std::function<void()> wake)
      : path(std::move(file)), onUntold(std::move(wake)) {}

  // Guarded by mutex.
  std::mutex mutex;
  std::condition_variable work;
  std::condition_variable idle;
  std::optional<std::string> waiting;  // the newest bytes handed over
  bool busy = false;
  bool stop = false;
  bool done = false;
  bool failing = false;
  std::optional<std::string> untold;
  Stats stats;

  const std::string path;
  // Runs on the writer's thread with the mutex free, so it may call takeUntold; calling wait from
  // it would never return, as busy is still set. It can also run after the destructor has stopped
  // waiting.
  const std::function<void()> onUntold;

  bool settled() const { return done || (!waiting.has_value() && !busy); }

  void serve() {
    becomeBackgroundThread();
    for (;;) {
      std::string bytes;
      {
        std::unique_lock lock(mutex);
        work.wait(lock, [&] { return stop || waiting.has_value(); });
        // Bytes still waiting at stop are written first; the loop ends only on an empty slot.
        if (!waiting) break;
        bytes = std::move(*waiting);
        waiting.reset();
        // Set under the same lock that empties waiting, or settled() would be true before the
        // write began.
        busy = true;
      }
      const auto t0 = SteadyClock::now();
      // Saves made meanwhile replace each other: with B and C saved during A's write, A and C are
      // written.
      const Status st = writeFileAtomically(path, bytes);
      const auto took = SteadyClock::now() - t0;
      bool began = false;
      {
        const std::lock_guard lock(mutex);
        stats.longestWrite = std::max(stats.longestWrite, took);
        if (st) {
          ++stats.written;
          failing = false;
        } else {
          ++stats.failed;
          // Fail, fail, success, fail gives true, false, false, true.
          began = !failing;
          if (began) untold = st.failure().message;
          failing = true;
        }
      }
      // Before the writer counts as idle: whoever waited for it finds the
      // telling handed over already.
      if (began && onUntold) onUntold();
      const std::lock_guard lock(mutex);
      busy = false;
      if (!waiting) idle.notify_all();
    }
    const std::lock_guard lock(mutex);
    done = true;
    idle.notify_all();
  }
};

// path is copied before it is moved from, because shared_ is declared ahead of path_.
LatestFileWriter::LatestFileWriter(std::string path, std::function<void()> onUntold)
    : shared_(std::make_shared<Shared>(path, std::move(onUntold))), path_(std::move(path)) {
  // The thread holds the shared part, so it may outlive the writer when the
  // disk hangs at the exit.
  std::thread([shared = shared_] { shared->serve(); }).detach();
}

LatestFileWriter::~LatestFileWriter() {
  std::unique_lock lock(shared_->mutex);
  shared_->stop = true;
  shared_->work.notify_one();
  (void)shared_->idle.wait_for(lock, kLongestExitWait, [&] { return shared_->done; });
}

void LatestFileWriter::save(std::string bytes) {
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->waiting = std::move(bytes);
  }
  shared_->work.notify_one();
}

std::optional<std::string> LatestFileWriter::takeUntold() {
  const std::lock_guard lock(shared_->mutex);
  return std::exchange(shared_->untold, std::nullopt);
}

void LatestFileWriter::wait() {
  std::unique_lock lock(shared_->mutex);
  shared_->idle.wait(lock, [&] { return shared_->settled(); });
}

void LatestFileWriter::settle() {
  std::unique_lock lock(shared_->mutex);
  (void)shared_->idle.wait_for(lock, kLongestExitWait, [&] { return shared_->settled(); });
}

LatestFileWriter::Stats LatestFileWriter::stats() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->stats;
}

}  // namespace vzr
