#pragma once

#include <QIcon>
#include <QString>

namespace vzr::gui {

/// The icon in the picture file `path` (a resource or a file), giving the
/// same pixmaps, sizes and painting as QIcon(path) but read from the file
/// each time one is asked for instead of being held decoded: the window
/// system keeps its own copy of a window's icon, and the program asks for
/// it only when a window is made. A file that does not hold exactly one
/// readable picture gives QIcon(path) itself.
QIcon iconReadOnDemand(const QString& path);

}  // namespace vzr::gui
