/*
 * Turns the crystal's history into short key = value text and back, and keeps the file current
 * while the program runs. At the start readCrystalHistory loads the file and parseCrystalHistory
 * checks it; a file it refuses yields a fresh history plus a problem text. Later, save hands the
 * whole text to writer_, and a failed write comes back through relay_ to tellFailure. Writer and
 * parser share the key names, so a key changed in one must change in the other.
 */
#include "crystal/crystal_history.h"

#include <utility>

#include "base/number_reading.h"
#include "base/number_text.h"
#include "base/trimmed.h"
#include "base/utf8.h"
#include "io/file_io.h"

namespace vzr {
namespace {

constexpr std::string_view kLeadingBlanks = " \t";
constexpr std::string_view kTrailingBlanks = " \t\r";

}  // namespace

int oneLayerMore(int layers) {
  // Tested before adding, since one more than the largest int would overflow, which is undefined.
  return layers < kMostCrystalLayers ? layers + 1 : kMostCrystalLayers;
}

// The deposit is compared with the room left below the bound: with 999999990 held, a deposit of 20
// exceeds the remaining 10 and the total stays 999999990. An infinite deposit fails the same test.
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
  // Left in place, a byte order mark would hide the "#" of the first line, which would then be
  // refused for having no "=".
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  CrystalHistory h;
  bool haveLayers = false;
  bool haveDeposited = false;
  bool haveFallen = false;
  std::size_t lineNo = 0;
  while (!bytes.empty()) {
    // Blank and comment lines count too, so the number in a message is the line's place in the
    // file.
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
    // Points at the flag of the key found, which serves both the repeat test here and the
    // missing-key test after the loop.
    bool* seen = key == "layers"        ? &haveLayers
                 : key == "deposited_a" ? &haveDeposited
                 : key == "fallen"      ? &haveFallen
                                        : nullptr;
    // Keys of a later version are left to it.
    if (seen == nullptr) continue;
    if (*seen) return damaged(key + " повторяется");
    *seen = true;
    if (key == "layers") {
      // A number too large for int, such as 2147483648, already comes back empty.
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
  // The first key missing in this order is the one named, so an empty file reports layers.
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
  // Reading succeeded but there is no file, which is no problem to report.
  if (!*bytes) return {};
  auto history = parseCrystalHistory(**bytes);
  if (!history) return {{}, path + ": " + history.failure().message};
  return {*history, std::nullopt};
}

std::string crystalHistoryProblemText(const std::string& problem) {
  return "История кварца не прочитана: " + problem +
         ".\nСчёт слоёв и нанесённой толщины на кварце начат заново.";
}

// The callback uses writer_, which is constructed after relay_, so it must not run before
// construction ends.
CrystalHistoryFile::CrystalHistoryFile(std::string path, Dialogs& dialogs, UiPoster* poster)
    : dialogs_(dialogs),
      relay_(poster, [this] { tellFailure(); }),
      writer_(std::move(path), relay_.wake()) {}

CrystalHistoryFile::~CrystalHistoryFile() = default;

void CrystalHistoryFile::save(const CrystalHistory& history) {
  writer_.save(crystalHistoryText(history));
}

void CrystalHistoryFile::tellFailure(Dialogs& to) {
  const std::optional<std::string> why = writer_.takeUntold();
  if (!why) return;
  to.notice(std::string(kCrystalHistoryFailedText) + *why + std::string(kCrystalHistoryFailedEnd),
            kCrystalHistoryFailedTitle);
}

void CrystalHistoryFile::flush() {
  // Waiting first lets a failure of the last write be told by this call.
  writer_.wait();
  tellFailure();
}

void CrystalHistoryFile::settle() {
  writer_.settle();
}

}  // namespace vzr
