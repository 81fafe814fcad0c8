#pragma once

#include <functional>

namespace vzr::gui {

/// Called after the core has handled an event (a timer firing, a frame, an
/// operator action), so that the view draws the controls as they now stand.
using AfterEvent = std::function<void()>;

}  // namespace vzr::gui
