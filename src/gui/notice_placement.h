#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

namespace vzr::gui {

/// Where a notice of frame size `size` goes, as the top-left of its frame in
/// global coordinates, so that it hides nothing the operator watches: beside
/// `window` (the main window's frame) where `screen` (the screen's available
/// area) has room for it, to the right, the left, below or above, in that
/// order; where none has room, the place on the screen that covers the least
/// of `keepClear`, then the least of the window. Always within `screen` when
/// the notice fits on it.
QPoint noticePosition(const QRect& screen, const QRect& window, const QSize& size,
                      const std::vector<QRect>& keepClear);

}  // namespace vzr::gui
