#pragma once

namespace vzr::gui {

/// Chooses how the window's pixels reach an X server, before the toolkit
/// starts: through the connection itself rather than a shared memory image,
/// unless the environment already says (QT_XCB_NO_MITSHM). Other window
/// systems ignore it.
void chooseImageTransfer();

}  // namespace vzr::gui
