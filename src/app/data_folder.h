#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vzr {

/// The data files the program keeps in its data folder: the settings file,
/// the material library and the two pictures of the library's icon.
inline constexpr std::array<std::string_view, 4> kDataFileNames{"RIX.ini", "lib_material_vzr50.lmt",
                                                                "lower.gif", "wider.gif"};

/// What the platform tells about the place the program runs from, gathered
/// by the Qt layer before start-up. Paths have no trailing separator.
struct DataFolderFacts {
  std::string given;       ///< --data-dir, empty when not given
  std::string programDir;  ///< the folder that holds the program
  /// A file can be created in programDir by this user (not asked, and
  /// false, where the answer cannot change the plan).
  bool programDirWritable = false;
  /// programDir holds one of the data files (a portable folder).
  bool programDirHasData = false;
  /// The shipped data files of an installed program (/usr/share/vzr beside
  /// /usr/bin), when that folder exists; empty otherwise.
  std::string installedDefaults;
  /// The per-user data folder of the platform (it need not exist yet); empty
  /// when the platform has none.
  std::string userDataDir;
};

/// Which kind of data folder the program uses.
enum class DataFolderKind {
  Given,     ///< the folder of --data-dir, as it stands
  Portable,  ///< the program's own folder: program and data side by side
  PerUser,   ///< the per-user data folder, filled from `seedFrom` where it lacks a file
  ReadOnly,  ///< no folder the program may write: it reads `dir`, and its writes fail
};

/// Where the settings and the library are read and written.
struct DataFolderPlan {
  DataFolderKind kind = DataFolderKind::Portable;
  std::string dir;
  /// The folder whose data files fill in those `dir` lacks; empty: none.
  std::string seedFrom;
};

/// Chooses the data folder. --data-dir wins. A program folder that can be
/// written is used, unless it holds no data files and the program is
/// installed (its shipped files lie in a share folder beside it: root may
/// write /usr/bin, but no data belongs there). Otherwise the per-user folder,
/// seeded from the installed defaults, or from the program's folder when
/// there are none (a read-only portable folder: its settings file carries a
/// calibrated K). Without a per-user folder, the seed folder is read as it is.
DataFolderPlan planDataFolder(const DataFolderFacts& facts);

/// The outcome of preparing the planned folder.
struct PreparedDataFolder {
  std::string dir;                  ///< the folder the program uses from now on
  std::vector<std::string> seeded;  ///< names of the files copied in
  /// Why the planned per-user folder is not used (it could not be made, or
  /// the settings file could not be copied into it); empty when it is.
  std::string problem;
};

/// Makes the per-user folder and copies into it each data file it lacks from
/// `seedFrom`; a file already there, whatever it holds, is never replaced, so
/// the operator's K and library survive a new version of the defaults. When
/// the folder cannot be made, or a settings file of the seed folder cannot
/// be copied in, the seed folder itself is used (read-only, so that K is read
/// from where it is kept and a failed write back is told at exit rather than
/// K quietly starting again from the default). A library or a picture that
/// cannot be copied is left out: the library's own load tells the operator.
/// Other plans are returned as they stand.
PreparedDataFolder prepareDataFolder(const DataFolderPlan& plan);

}  // namespace vzr
