/*
 * Switches the library window between its wide and narrow widths on a click, flipping EXPANDED and
 * giving the icon the tooltip and picture for what the next click will do.
 */
#include "library/library_icon.h"

#include "library/library_file.h"
#include "window/library_context.h"

namespace vzr {

void Image1Click(LibraryContext& ctx) {
  LibraryState& lib = ctx.lib;
  PictureControl& icon = ctx.c.Image1;
  const std::string dir = ctx.svc.files.dataDir();
  if (!lib.EXPANDED) {
    lib.EXPANDED = true;
    ctx.c.outerWidth = kLibraryExpandedWidth;
    icon.tooltip = "Свернуть таблицу";
    icon.picture = dataFilePath(dir, kCollapsePicture);
  } else {
    lib.EXPANDED = false;
    ctx.c.outerWidth = kLibraryCollapsedWidth;
    icon.tooltip = "Развернуть таблицу";
    icon.picture = dataFilePath(dir, kExpandPicture);
  }
}

}  // namespace vzr
