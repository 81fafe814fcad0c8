#include "gui/image_transfer.h"

#include <QByteArray>
#include <QtGlobal>

namespace vzr::gui {

void chooseImageTransfer() {
  // The window changes a few small areas ten times a second (the frequency,
  // during a run the figures and a plot column). With a shared memory image
  // the toolkit waits for a round trip to the X server before it paints an
  // area it handed over the time before: about a sixth of the program's
  // time while polling, and the server spent more too. Sent through the
  // connection, the same few kilobytes cost both sides less. A repaint of
  // the whole window (its first showing, a resize) sends its megabytes the
  // same way, which is rare.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
}

}  // namespace vzr::gui
