#include "runlog/run_log_writer.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "base/background_thread.h"
#include "io/file_handle.h"
#include "io/file_io.h"
#include "runlog/log_file.h"
#include "runlog/run_log_format.h"

namespace vzr {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr auto kLongestExitWait = std::chrono::seconds(2);
// Names tried for runs that start in the same second on the same layer.
constexpr int kMostCopies = 99;

struct Command {
  enum class Kind { Open, Line, Close, Task } kind = Kind::Line;
  std::string text;  // the line
  double startDays = 0.0;
  int layer = 0;
  std::string material;
  SteadyClock::time_point queuedAt;
  std::function<void(const std::string&)> task;
  BesideRunFile beside;  // of an Open
};

bool nameTaken(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(
      std::filesystem::path(std::u8string(path.begin(), path.end())), ec);
  return std::filesystem::exists(status);
}

}  // namespace

struct RunLogWriter::Shared {
  explicit Shared(std::string dir) : folder(std::move(dir)) {}

  // Guarded by mutex.
  std::mutex mutex;
  std::condition_variable work;
  std::condition_variable idle;
  std::deque<Command> queue;
  bool busy = false;
  bool stop = false;
  bool done = false;
  bool failing = false;
  std::optional<std::string> untold;
  // A run's file that went away, and the one the run goes on in (empty when
  // none could be made), not told yet.
  std::optional<std::pair<std::string, std::string>> untoldLoss;
  Stats stats;
  // Set before the thread starts; wakes the writer on the user-interface thread.
  std::function<void()> wake;

  // The worker's own.
  const std::string folder;
  LogFile file;
  bool haveRun = false;
  bool headerWritten = false;
  Command run;
  std::string lastRunFile;  // of the latest run, kept past its stop

  // A failure starts an episode, told once; a success ends it.
  void failed(const std::string& why) {
    {
      const std::lock_guard lock(mutex);
      if (failing) return;
      failing = true;
      untold = why;
    }
    if (wake) wake();
  }
  void lostFile(const std::string& gone, const std::string& now) {
    {
      const std::lock_guard lock(mutex);
      untoldLoss.emplace(gone, now);
    }
    if (wake) wake();
  }
  void lost() {
    const std::lock_guard lock(mutex);
    ++stats.linesLost;
  }
  void wrote(std::size_t bytes, std::optional<SteadyClock::time_point> queuedAt) {
    const auto now = SteadyClock::now();
    const std::lock_guard lock(mutex);
    failing = false;
    ++stats.linesWritten;
    stats.bytesWritten += bytes;
    if (queuedAt) stats.longestDelay = std::max(stats.longestDelay, now - *queuedAt);
  }

  bool open() {
    std::error_code ec;
    const std::filesystem::path dir(std::u8string(folder.begin(), folder.end()));
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      failed(folder + ": " + errorCodeReason(ec));
      return false;
    }
    for (int copy = 1; copy <= kMostCopies; ++copy) {
      const std::string path =
          joinPath(folder, runLogFileName(run.startDays, run.layer, run.material, copy));
      // What goes beside the file comes first, so that no trace of the run is
      // on the disk without it; a name taken for either is passed over.
      if (nameTaken(path) || (run.beside && !run.beside(path))) continue;
      auto made = LogFile::createNew(path);
      if (made) {
        file = std::move(made).value();
        headerWritten = false;
        lastRunFile = file.path();
        const std::lock_guard lock(mutex);
        stats.currentFile = file.path();
        return true;
      }
      if (made.failure().kind != LogFile::kAlreadyExists) {
        failed(made.failure().message);
        return false;
      }
    }
    failed(joinPath(folder, runLogFileName(run.startDays, run.layer, run.material)) + ": " +
           errnoReason(EEXIST));
    return false;
  }

  bool append(std::string_view bytes, std::optional<SteadyClock::time_point> queuedAt) {
    if (const Status st = file.append(bytes); !st) {
      failed(st.failure().message);
      return false;
    }
    wrote(bytes.size(), queuedAt);
    return true;
  }

  void handle(const Command& cmd) {
    switch (cmd.kind) {
      case Command::Kind::Open:
        file = LogFile{};
        run = cmd;
        haveRun = true;
        lastRunFile.clear();
        if (open()) headerWritten = append(kRunLogHeader, std::nullopt);
        return;
      case Command::Kind::Line: {
        // A file removed or moved away (alone or with its folder) would take
        // the rest of the run where nobody finds it: the run goes on in a new
        // file under the folder's name. A path and a descriptor looked up
        // once a second cost microseconds beside the line's own sync.
        std::optional<std::string> gone;
        if (file.isOpen() && !stillNamedBy(file.handle(), file.path())) {
          gone = file.path();
          file = LogFile{};
        }
        // A run whose file could not be made gets one as soon as it can.
        const bool have = file.isOpen() || (haveRun && open());
        if (gone) lostFile(*gone, have ? file.path() : std::string());
        if (!have) return lost();
        if (!headerWritten) headerWritten = append(kRunLogHeader, std::nullopt);
        if (!headerWritten || !append(cmd.text, cmd.queuedAt)) lost();
        return;
      }
      case Command::Kind::Close:
        file = LogFile{};
        haveRun = false;
        {
          const std::lock_guard lock(mutex);
          stats.currentFile.clear();
        }
        return;
      case Command::Kind::Task:
        cmd.task(lastRunFile);
        return;
    }
  }

  void serve() {
    becomeBackgroundThread();
    for (;;) {
      Command cmd;
      {
        std::unique_lock lock(mutex);
        work.wait(lock, [&] { return stop || !queue.empty(); });
        // An empty queue after the wait means that stop was set; what was queued before is handled
        // first.
        if (queue.empty()) break;
        cmd = std::move(queue.front());
        queue.pop_front();
        busy = true;
      }
      handle(cmd);
      const std::lock_guard lock(mutex);
      busy = false;
      if (queue.empty()) idle.notify_all();
    }
    file = LogFile{};
    const std::lock_guard lock(mutex);
    done = true;
    idle.notify_all();
  }

  // False when the queue is full and the command is dropped.
  bool push(Command cmd) {
    {
      const std::lock_guard lock(mutex);
      // Only lines are dropped. Losing an Open or a Close would put later lines into the wrong
      // file, and tasks are promised to run.
      if (queue.size() >= kMaxWaiting && cmd.kind == Command::Kind::Line) return false;
      queue.push_back(std::move(cmd));
    }
    work.notify_one();
    return true;
  }
};

RunLogWriter::RunLogWriter(std::string folder, Clock& clock, Dialogs& dialogs, UiPoster* poster)
    : shared_(std::make_shared<Shared>(std::move(folder))),
      clock_(clock),
      dialogs_(dialogs),
      relay_(poster, [this] { tellFailure(); }) {
  // The first look-up of the time zone reads its rules; not during a run.
  (void)clock_.utcOffsetSeconds(clock_.now());
  shared_->wake = relay_.wake();
  // The thread holds the shared part, so it may outlive the writer when the
  // disk hangs at the exit.
  std::thread([shared = shared_] { shared->serve(); }).detach();
}

RunLogWriter::~RunLogWriter() {
  std::unique_lock lock(shared_->mutex);
  shared_->queue.push_back(Command{Command::Kind::Close, {}, 0.0, 0, {}, {}, {}, {}});
  shared_->stop = true;
  shared_->work.notify_one();
  (void)shared_->idle.wait_for(lock, kLongestExitWait, [&] { return shared_->done; });
}

void RunLogWriter::runStarted(const RunStartReport& start) {
  tellFailure();
  Command cmd{Command::Kind::Open, {}, start.wallDays, start.layer, start.material, {}, {}, {}};
  if (companion_) cmd.beside = companion_(start);
  (void)shared_->push(std::move(cmd));
}

void RunLogWriter::secondTaken(const RunSampleReport& sample) {
  tellFailure();
  Command cmd;
  cmd.text = runLogLine(sample, clock_.utcOffsetSeconds(sample.wallDays));
  cmd.queuedAt = SteadyClock::now();
  if (!shared_->push(std::move(cmd))) {
    shared_->lost();
    shared_->failed(shared_->folder + ": " + std::string(kRunLogBehind));
  }
}

void RunLogWriter::runStopped(const RunStopReport&) {
  tellFailure();
  (void)shared_->push(Command{Command::Kind::Close, {}, 0.0, 0, {}, {}, {}, {}});
}

void RunLogWriter::flush() {
  {
    std::unique_lock lock(shared_->mutex);
    shared_->idle.wait(lock,
                       [&] { return shared_->done || (shared_->queue.empty() && !shared_->busy); });
  }
  tellFailure();
}

bool RunLogWriter::flushFor(std::chrono::milliseconds most) {
  std::unique_lock lock(shared_->mutex);
  return shared_->idle.wait_for(
      lock, most, [&] { return shared_->done || (shared_->queue.empty() && !shared_->busy); });
}

void RunLogWriter::onWriterThread(std::function<void(const std::string& runFile)> task) {
  Command cmd;
  cmd.kind = Command::Kind::Task;
  cmd.task = std::move(task);
  (void)shared_->push(std::move(cmd));
}

RunLogWriter::Stats RunLogWriter::stats() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->stats;
}

void RunLogWriter::tellFailure(Dialogs& to) {
  std::optional<std::string> why;
  std::optional<std::pair<std::string, std::string>> loss;
  {
    const std::lock_guard lock(shared_->mutex);
    why = std::exchange(shared_->untold, std::nullopt);
    loss = std::exchange(shared_->untoldLoss, std::nullopt);
  }
  if (loss) {
    const auto& [gone, now] = *loss;
    to.notice(std::string(kRunLogLostText) + gone +
                  (now.empty() ? std::string() : std::string(kRunLogLostNewFile) + now) +
                  std::string(kRunLogLostEnd),
              kRunLogLostTitle);
  }
  if (why)
    to.notice(std::string(kRunLogFailedText) + *why + std::string(kRunLogFailedEnd),
              kRunLogFailedTitle);
}

}  // namespace vzr
