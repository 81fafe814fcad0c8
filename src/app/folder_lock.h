#pragma once

#include <string>
#include <string_view>

#include "io/file_handle.h"

namespace vzr {

/// The lock file of a data folder: the program that holds its lock is the one
/// that measures with the folder (its ports, Modbus, run log and station).
/// The file holds nothing and stays on disk; only its lock counts.
inline constexpr std::string_view kFolderLockFileName = "vzr.lock";

/// Start of the message that refuses a data folder in use; the folder follows,
/// then kFolderInUseEnd.
inline constexpr std::string_view kFolderInUseText = "Папка данных «";
/// End of that message.
inline constexpr std::string_view kFolderInUseEnd =
    "» уже занята: с ней работает другая запущенная копия программы, она ведёт измерения. "
    "Вторая копия на той же папке не запускается, чтобы не мешать первой. Для двух приборов на "
    "одном компьютере нужны две папки данных: запустите каждую копию со своей папкой "
    "(--data-dir ПАПКА).";

/// How the data folder was taken for this program.
enum class FolderLockState {
  Held,       ///< this program alone uses the folder while it runs
  InUse,      ///< another running program holds it: this one must not start
  Unguarded,  ///< no lock can be had there; the program runs without one
};

/// What lockDataFolder found. Kept for the whole life of the program: the
/// lock goes when `file` is closed or the process ends, however it ends.
struct FolderLock {
  FolderLockState state = FolderLockState::Unguarded;
  FileHandle file;      ///< the lock file, open and locked, while Held
  std::string problem;  ///< why Unguarded, a sentence for the console
};

/// Takes the lock file of the data folder `dir` (UTF-8) for this program,
/// without waiting. The file is made when missing, and what it holds is never
/// read or changed. A lock file left on disk by a program that has ended, or
/// was killed, is free again. Where the lock file cannot be made or the file
/// system has no locks (a read-only folder, the read-only seed folder), the
/// folder is Unguarded rather than refused: the program could read its data
/// there before the lock existed and must still start. A lock file already
/// in a folder this user may only read is still locked, through a read-only
/// open.
FolderLock lockDataFolder(const std::string& dir);

/// The message that refuses the data folder `dir`: it is in use by another
/// running copy of the program, and two monitors need two data folders.
std::string folderInUseText(const std::string& dir);

}  // namespace vzr
