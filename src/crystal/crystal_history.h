#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "io/latest_file_writer.h"
#include "window/services.h"
#include "window/ui_relay.h"

namespace vzr {

/// Name of the file, in the data folder, of the history of the crystal now
/// in the sensor. UTF-8 lines "key = value" (CR LF read too), "#" or ";"
/// begin a comment line, keys passed over when unknown: layers (the layers
/// started from zero on it, a whole number), deposited_a (the thickness
/// deposited on it by all runs, Å), fallen (1 once its frequency has fallen
/// clearly below the new-crystal band, else 0). The program writes it.
inline constexpr std::string_view kCrystalHistoryFileName = "crystal-history.ini";

/// The most layers the history counts: the most its file reads back. A
/// count there stays there.
inline constexpr int kMostCrystalLayers = 2147483647;

/// The most thickness the history holds, Å: 10^9 Å (0.1 m). A crystal's
/// whole life, from 6 to 5 MHz, carries about 0.012 g/cm² (the Sauerbrey
/// figure), 1.2E+07 Å of a film of 0.1 g/cm³, lighter than any coating
/// material; so a figure beyond this comes of a density or factor no
/// material has (1E-38 from a file), never of a run.
inline constexpr double kMostDepositedA = 1e9;

/// What the program keeps of the present crystal from one start to the next.
struct CrystalHistory {
  int layers = 0;           ///< layers started from zero on it
  double depositedA = 0.0;  ///< the thickness all runs on it deposited, Å
  /// Its frequency has fallen clearly below the new-crystal band since it was
  /// taken as new, so a rise back into the band is another crystal.
  bool fallen = false;
  friend bool operator==(const CrystalHistory&, const CrystalHistory&) = default;
};

/// One layer more than `layers`, held at kMostCrystalLayers.
int oneLayerMore(int layers);

/// What the history holds with a run's deposit `depositA` (Å) added: the
/// sum, unless the deposit is not a finite number above 0 or the sum would
/// pass kMostDepositedA, when the deposit is not added.
double depositedWith(double depositedA, double depositA);

/// The file's bytes for `history`: a comment line, then layers, deposited_a
/// and fallen, one a line, "\n" line ends.
std::string crystalHistoryText(const CrystalHistory& history);

/// The history the bytes hold. Each of the three keys must be there once
/// with a value it can take (layers from 0 to kMostCrystalLayers,
/// deposited_a a number from 0 to kMostDepositedA, fallen 0 or 1); a
/// failure names the line ("строка 2: ...") or the key missing.
Result<CrystalHistory> parseCrystalHistory(std::string_view bytes);

/// Full path of the history file in `dataDir`.
std::string crystalHistoryPath(const std::string& dataDir);

/// The history in the data folder as the program starts with it.
struct CrystalHistoryRead {
  CrystalHistory history;              ///< a fresh one when none could be read
  std::optional<std::string> problem;  ///< why the file could not be taken
};

/// Reads the history file in `dataDir`. A missing file (the first start) is
/// a fresh history and no problem; one that cannot be read or is damaged is
/// a fresh history and its problem, for the settings box.
CrystalHistoryRead readCrystalHistory(const std::string& dataDir);

/// What the operator is told at the start when the history file was there
/// but could not be taken (`problem`, from readCrystalHistory): the counts
/// on the crystal start again from zero.
std::string crystalHistoryProblemText(const std::string& problem);

/// Title of the notice that the history cannot be written.
inline constexpr std::string_view kCrystalHistoryFailedTitle = "ИСТОРИЯ КВАРЦА НЕ ЗАПИСЫВАЕТСЯ";
/// Start of that notice; the path and the reason follow, then kCrystalHistoryFailedEnd.
inline constexpr std::string_view kCrystalHistoryFailedText = "История кварца не записывается: ";
/// End of that notice.
inline constexpr std::string_view kCrystalHistoryFailedEnd =
    ". Ресурс кварца показывается по-прежнему; запись будет повторена при следующем измерении.";

/// Keeps the history file up to date through a LatestFileWriter (atomic
/// writes on a thread of its own, the newest history only). A write that
/// fails is told once, by a notice that does not block, as soon as the
/// writer's thread meets it (through `poster`); told again only after a write
/// succeeded in between.
class CrystalHistoryFile {
 public:
  /// `path`: the file; `dialogs` tells failures, on the user-interface
  /// thread; `poster`: none tells them only when tellFailure is called.
  CrystalHistoryFile(std::string path, Dialogs& dialogs, UiPoster* poster = nullptr);
  /// Writes what is still waiting, for at most about two seconds; a disk
  /// that hangs longer is left to the thread, which ends when it is done.
  ~CrystalHistoryFile();
  CrystalHistoryFile(const CrystalHistoryFile&) = delete;
  CrystalHistoryFile& operator=(const CrystalHistoryFile&) = delete;

  /// Hands `history` over to be written; returns at once.
  void save(const CrystalHistory& history);
  /// Tells a failure that has not been told yet. On the user-interface thread.
  void tellFailure() { tellFailure(dialogs_); }
  /// The same through `to` (the exit tells in a box or on standard error).
  void tellFailure(Dialogs& to);
  /// Waits until everything handed over is written or has failed, then
  /// tells a failure. For tests and benchmarks.
  void flush();
  /// Waits until everything handed over is written or has failed, for at
  /// most about two seconds, and tells nothing: for the exit, after which
  /// the process may end at once (a signal).
  void settle();

  const std::string& path() const { return writer_.path(); }

  /// What the writer has done so far.
  using Stats = LatestFileWriter::Stats;
  Stats stats() const { return writer_.stats(); }

 private:
  Dialogs& dialogs_;
  // Before the writer whose thread wakes it, so that it goes after it.
  UiRelay relay_;
  LatestFileWriter writer_;
};

}  // namespace vzr
