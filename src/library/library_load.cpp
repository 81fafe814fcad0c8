/*
 * Fills the rows of the library window from the library file and keeps the editing commands in
 * step with them. loadLibrary takes one field at a time, and its exits, good or bad, pass through
 * endLoad, which settles the selection and the menu. Form_Load adds the busy guard; code that
 * already holds the window busy calls loadLibrary directly, since Form_Load would refuse. Events
 * run between fields, so other code can see partly filled rows.
 */
#include "library/library_load.h"

#include <cmath>
#include <string>

#include "base/application_title.h"
#include "base/number_text.h"
#include "io/field_reader.h"
#include "library/library_file.h"
#include "window/library_context.h"

namespace vzr {
namespace {

// A selection beyond the rows that were read selects nothing.
void endLoad(LibraryContext& ctx) {
  ctx.lib.loading = false;
  if (ctx.lib.LIB_SEL > ctx.lib.LIB_COUNT) ctx.lib.LIB_SEL = 0;
  refreshEditing(ctx);
}

// The materials whose values no layer may take, told once the file is read.
void tellValuesOutOfRange(LibraryContext& ctx) {
  std::string names;
  for (int k = 1; k <= ctx.lib.LIB_COUNT; ++k) {
    if (libraryValuesUsable(ctx.s, k)) continue;
    if (!names.empty()) names += ", ";
    names += "«" + ctx.lib.LIB_NAME[static_cast<std::size_t>(k)] + "»";
  }
  if (!names.empty())
    ctx.svc.dialogs.message(std::string(kLibraryValuesOutOfRange) + names, kApplicationTitle);
}

// endLoad comes first, so that the selection fits the rows read before the message is shown.
bool failLoad(LibraryContext& ctx) {
  endLoad(ctx);
  ctx.svc.dialogs.message(kLibraryLoadFailed, kApplicationTitle);
  ctx.c.visible = false;
  return false;
}

}  // namespace

bool loadLibrary(LibraryContext& ctx) {
  LibraryState& lib = ctx.lib;
  LibraryControls& c = ctx.c;
  ProgramState& s = ctx.s;

  // LIB_SEL is left alone here: a caller may set it beforehand, and endLoad judges it against the
  // new count.
  lib.LIB_COUNT = 0;
  bool nextIsDensity = true;
  for (std::size_t k = 1; k <= kLibraryRows; ++k) {
    c.Labn[k].visible = false;
    c.LabP[k].visible = false;
    c.LabZ[k].visible = false;
  }

  const auto bytes = readLibraryBytes(dataFilePath(ctx.svc.files.dataDir(), kLibraryFileName));
  if (!bytes) return failLoad(ctx);
  FieldReader reader(*bytes);
  lib.loading = true;
  for (int i = 0; i < kMaxLibraryFields; ++i) {
    const auto field = reader.readText();
    // The empty case must be caught before front() below, which is undefined on an empty string.
    if (!field || field->empty()) return failLoad(ctx);
    const std::string& text = *field;
    if (text.front() == '_') {
      // The count stays at the rows there are: a 25th name is not read.
      if (lib.LIB_COUNT >= kLibraryRows) return failLoad(ctx);
      ++lib.LIB_COUNT;
      const auto k = static_cast<std::size_t>(lib.LIB_COUNT);
      lib.LIB_NAME[k] = text.substr(1);
      c.Labn[k].text = lib.LIB_NAME[k];
      c.Labn[k].visible = true;
      nextIsDensity = true;
    } else {
      if (lib.LIB_COUNT == 0) return failLoad(ctx);
      const auto k = static_cast<std::size_t>(lib.LIB_COUNT);
      // In the file "," separates fields: it is never a decimal mark there.
      const float v = libraryValue(text, DecimalMark::Point);
      // After a name, the values 8.9, 0, 0 and 1.5 put 8.9 in the density and then 0, 0 and 1.5 in
      // turn in the Z factor, which ends as 1.5.
      Control& cell = nextIsDensity ? c.LabP[k] : c.LabZ[k];
      (nextIsDensity ? s.LIB_DENSITY[k] : s.LIB_ZFACTOR[k]) = v;
      cell.text = singleText(v);
      cell.visible = true;
      nextIsDensity = false;
    }
    ctx.svc.events.processPendingEvents();
    if (reader.atEnd()) break;
  }
  endLoad(ctx);
  tellValuesOutOfRange(ctx);
  return true;
}

// libraryValue turns a number beyond the float range, such as 1e39, into an infinity, which is
// what the finite test finds here. The row is checked before it is used as an index.
bool libraryValuesUsable(const ProgramState& s, int k) {
  if (k < 1 || k > kLibraryRows) return false;
  const auto row = static_cast<std::size_t>(k);
  return std::isfinite(s.LIB_DENSITY[row]) && std::isfinite(s.LIB_ZFACTOR[row]);
}

bool Form_Load(LibraryContext& ctx) {
  if (ctx.lib.busy) return false;
  const LibraryBusy busy(ctx);
  return loadLibrary(ctx);
}

void setLibraryBusy(LibraryContext& ctx, bool busy) {
  ctx.lib.busy = busy;
  refreshEditing(ctx);
}

void refreshEditing(LibraryContext& ctx) {
  LibraryState& lib = ctx.lib;
  LibraryControls& c = ctx.c;
  const int p = lib.LIB_SEL;
  const int n = lib.LIB_COUNT;
  // With 24 materials and the last one selected, delete, correct and move up are available, while
  // insert and move down are not.
  const bool selected = !lib.busy && p >= 1 && p <= n;
  c.delmat.enabled = selected;
  c.cormat.enabled = selected;
  c.insmat.enabled = selected && n < kLibraryRows;
  c.moveup.enabled = selected && p >= 2;
  c.movedown.enabled = selected && p < n;
  // A selection of 0 matches no row, so the loop then clears the borders.
  for (std::size_t k = 1; k <= kLibraryRows; ++k) {
    const bool mark = static_cast<int>(k) == p;
    c.Labn[k].border = mark;
    c.LabP[k].border = mark;
    c.LabZ[k].border = mark;
  }
  ctx.confirm.yes.enabled = !lib.busy;
}

}  // namespace vzr
