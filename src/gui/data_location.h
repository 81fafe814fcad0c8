#pragma once

#include <string>

#include "app/data_folder.h"

namespace vzr::gui {

/// The platform's facts about where the program runs: the folder that holds
/// it, whether a file can be made there, the installed defaults beside it
/// (`installedRelative` from the program's folder), and the per-user data
/// folder (QStandardPaths::AppDataLocation, after the application name is
/// set). Call after the QApplication exists.
DataFolderFacts platformDataFolderFacts(const std::string& given,
                                        const std::string& installedRelative);

}  // namespace vzr::gui
