#include "crystal/crystal_history.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "base/background_thread.h"
#include "base/number_reading.h"
#include "base/number_text.h"
#include "base/trimmed.h"
#include "base/utf8.h"
#include "io/file_io.h"

namespace vzr {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr auto kLongestExitWait = std::chrono::seconds(2);
constexpr std::string_view kLeadingBlanks = " \t";
constexpr std::string_view kTrailingBlanks = " \t\r";

}  // namespace

int oneLayerMore(int layers) {
  return layers < kMostCrystalLayers ? layers + 1 : kMostCrystalLayers;
}

double depositedWith(double depositedA, double depositA) {
  // Written as a test that a NaN fails.
  if (!(depositA > 0.0 && depositA <= kMostDepositedA - depositedA)) return depositedA;
  return depositedA + depositA;
}

std::string crystalHistoryText(const CrystalHistory& history) {
  return "# История кварца, который стоит в датчике; файл пишет программа\n"
         "layers = " +
         integerText(history.layers) + "\ndeposited_a = " + doubleText(history.depositedA) +
         "\nfallen = " + (history.fallen ? "1" : "0") + "\n";
}

Result<CrystalHistory> parseCrystalHistory(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  CrystalHistory h;
  bool haveLayers = false;
  bool haveDeposited = false;
  bool haveFallen = false;
  std::size_t lineNo = 0;
  while (!bytes.empty()) {
    ++lineNo;
    const std::size_t end = bytes.find('\n');
    const std::string_view line = trimmed(bytes.substr(0, end), kLeadingBlanks, kTrailingBlanks);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;

    const auto damaged = [&](const std::string& what) {
      return Failure{0, "строка " + integerText(static_cast<std::int64_t>(lineNo)) + ": " + what};
    };
    if (!isValidUtf8(line)) return damaged("текст не в кодировке UTF-8");
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return damaged("ожидается «параметр = значение»");
    const std::string key(trimmed(line.substr(0, eq), kLeadingBlanks, kTrailingBlanks));
    const std::string_view value = trimmed(line.substr(eq + 1), kLeadingBlanks, kTrailingBlanks);
    bool* seen = key == "layers"        ? &haveLayers
                 : key == "deposited_a" ? &haveDeposited
                 : key == "fallen"      ? &haveFallen
                                        : nullptr;
    // Keys of a later version are left to it.
    if (seen == nullptr) continue;
    if (*seen) return damaged(key + " повторяется");
    *seen = true;
    if (key == "layers") {
      const auto n = wholeInteger<int>(value);
      if (!n || *n < 0 || *n > kMostCrystalLayers)
        return damaged("layers: ожидается целое число не меньше 0");
      h.layers = *n;
    } else if (key == "deposited_a") {
      const auto a = wholeNumber(value);
      // Beyond the bound the figure is of no crystal: kept, it would stay for good.
      if (!a || *a < 0.0 || *a > kMostDepositedA)
        return damaged("deposited_a: ожидается число от 0 до " + doubleText(kMostDepositedA));
      h.depositedA = *a;
    } else {
      if (value != "0" && value != "1") return damaged("fallen: ожидается 0 или 1");
      h.fallen = value == "1";
    }
  }
  for (const auto& [have, key] :
       {std::pair{haveLayers, "layers"}, std::pair{haveDeposited, "deposited_a"},
        std::pair{haveFallen, "fallen"}}) {
    if (!have) return Failure{0, std::string("нет строки ") + key};
  }
  return h;
}

std::string crystalHistoryPath(const std::string& dataDir) {
  return joinPath(dataDir, kCrystalHistoryFileName);
}

CrystalHistoryRead readCrystalHistory(const std::string& dataDir) {
  const std::string path = crystalHistoryPath(dataDir);
  // Missing: the first start with this data folder.
  const auto bytes = readFileIfPresent(path);
  if (!bytes) return {{}, bytes.failure().message};
  if (!*bytes) return {};
  auto history = parseCrystalHistory(**bytes);
  if (!history) return {{}, path + ": " + history.failure().message};
  return {*history, std::nullopt};
}

std::string crystalHistoryProblemText(const std::string& problem) {
  return "История кварца не прочитана: " + problem +
         ".\nСчёт слоёв и нанесённой толщины на кварце начат заново.";
}

struct CrystalHistoryFile::Shared {
  explicit Shared(std::string file) : path(std::move(file)) {}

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

  void serve() {
    becomeBackgroundThread();
    for (;;) {
      std::string bytes;
      {
        std::unique_lock lock(mutex);
        work.wait(lock, [&] { return stop || waiting.has_value(); });
        if (!waiting) break;
        bytes = std::move(*waiting);
        waiting.reset();
        busy = true;
      }
      const auto t0 = SteadyClock::now();
      const Status st = writeFileAtomically(path, bytes);
      const auto took = SteadyClock::now() - t0;
      const std::lock_guard lock(mutex);
      busy = false;
      stats.longestWrite = std::max(stats.longestWrite, took);
      if (st) {
        ++stats.written;
        failing = false;
      } else {
        ++stats.failed;
        // A failure starts an episode, told once; a success ends it.
        if (!failing) untold = st.failure().message;
        failing = true;
      }
      if (!waiting) idle.notify_all();
    }
    const std::lock_guard lock(mutex);
    done = true;
    idle.notify_all();
  }
};

CrystalHistoryFile::CrystalHistoryFile(std::string path, Dialogs& dialogs)
    : shared_(std::make_shared<Shared>(path)), path_(std::move(path)), dialogs_(dialogs) {
  // The thread holds the shared part, so it may outlive the writer when the
  // disk hangs at the exit.
  std::thread([shared = shared_] { shared->serve(); }).detach();
}

CrystalHistoryFile::~CrystalHistoryFile() {
  std::unique_lock lock(shared_->mutex);
  shared_->stop = true;
  shared_->work.notify_one();
  (void)shared_->idle.wait_for(lock, kLongestExitWait, [&] { return shared_->done; });
}

void CrystalHistoryFile::save(const CrystalHistory& history) {
  std::string bytes = crystalHistoryText(history);
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->waiting = std::move(bytes);
  }
  shared_->work.notify_one();
}

void CrystalHistoryFile::tellFailure() {
  std::optional<std::string> why;
  {
    const std::lock_guard lock(shared_->mutex);
    why = std::exchange(shared_->untold, std::nullopt);
  }
  if (!why) return;
  dialogs_.notice(
      std::string(kCrystalHistoryFailedText) + *why + std::string(kCrystalHistoryFailedEnd),
      kCrystalHistoryFailedTitle);
}

void CrystalHistoryFile::flush() {
  {
    std::unique_lock lock(shared_->mutex);
    shared_->idle.wait(
        lock, [&] { return shared_->done || (!shared_->waiting.has_value() && !shared_->busy); });
  }
  tellFailure();
}

void CrystalHistoryFile::settle() {
  std::unique_lock lock(shared_->mutex);
  (void)shared_->idle.wait_for(lock, kLongestExitWait, [&] {
    return shared_->done || (!shared_->waiting.has_value() && !shared_->busy);
  });
}

CrystalHistoryFile::Stats CrystalHistoryFile::stats() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->stats;
}

}  // namespace vzr
