/*
 * Rewrites the material library file on the operator's command, then loads it again so that the
 * rows show what was written. Insert, delete and correct take two steps: the menu command records
 * a pending edit and opens the confirmation window, and accepting it does the work. A move goes to
 * the file at once. Both paths read through readBlocks, which checks the file against the rows on
 * display, and write through rewriteAndReload. They hold the window busy meanwhile, because events
 * run between fields while the file is read.
 */
#include "library/library_editing.h"

#include <span>
#include <utility>
#include <vector>

#include "base/application_title.h"
#include "base/number_text.h"
#include "io/file_io.h"
#include "library/library_blocks.h"
#include "library/library_file.h"
#include "library/library_load.h"
#include "window/library_context.h"

namespace vzr {
namespace {

constexpr std::string_view kUnchanged = ". Файл библиотеки оставлен без изменений.";

// Rows count from 1 and a LIB_SEL of 0 means none, so passing this check also makes the index in
// selectedName that of a filled row.
bool canEdit(const LibraryContext& ctx) {
  const LibraryState& lib = ctx.lib;
  return !lib.busy && lib.LIB_SEL >= 1 && lib.LIB_SEL <= lib.LIB_COUNT;
}

std::string libraryPath(const LibraryContext& ctx) {
  return dataFilePath(ctx.svc.files.dataDir(), kLibraryFileName);
}

const std::string& selectedName(const LibraryContext& ctx) {
  return ctx.lib.LIB_NAME[static_cast<std::size_t>(ctx.lib.LIB_SEL)];
}

void openConfirmation(LibraryContext& ctx, LibraryEdit kind, std::string prompt,
                      std::string caption) {
  ConfirmationControls& w = ctx.confirm;
  const bool boxes = kind != LibraryEdit::Delete;
  for (Control* c :
       {&w.nameCaption, &w.densityCaption, &w.zCaption, &w.nameBox, &w.densityBox, &w.zBox})
    c->visible = boxes;
  w.Label1.text = std::move(prompt);
  w.caption = std::move(caption);
  w.visible = true;
  // The position and the name are both kept: the window is not modal, so the rows may have changed
  // by the time the operator accepts.
  ctx.lib.pending = {kind, ctx.lib.LIB_SEL, selectedName(ctx)};
}

void closeConfirmation(LibraryContext& ctx) {
  ctx.confirm.visible = false;
  ctx.lib.pending = {};
}

// The text ends by saying that the file is unchanged, so this suits only failures that come before
// new content has replaced the old.
void tell(LibraryContext& ctx, std::string_view what, const Failure& why) {
  std::string text(what);
  text.append(": ").append(why.message).append(kUnchanged);
  ctx.svc.dialogs.message(text, kApplicationTitle);
}

// The library file as blocks, if it can be rewritten by them: the rows on
// display must be its materials, or the selection would name another one.
Result<std::vector<MaterialBlock>> readBlocks(LibraryContext& ctx) {
  const auto bytes = readFileBytes(libraryPath(ctx));
  if (!bytes) return bytes.failure();
  // Events run after each field, so the caller must already hold the window busy, or another edit
  // or load could start in the middle of this one.
  const auto fields = readFieldsAsText(*bytes, [&ctx] { ctx.svc.events.processPendingEvents(); });
  if (!fields) return fields.failure();
  auto blocks = splitIntoBlocks(*fields);
  if (!blocks) return blocks.failure();
  // The sizes are compared first, which keeps the loop within the filled rows. Blocks count from 0
  // and rows from 1, so block 0 is held against LIB_NAME[1].
  bool same = blocks->size() == static_cast<std::size_t>(ctx.lib.LIB_COUNT);
  for (std::size_t b = 0; same && b < blocks->size(); ++b)
    same = blockName((*blocks)[b]) == ctx.lib.LIB_NAME[b + 1];
  if (!same)
    return Failure{0, "файл библиотеки изменился после загрузки и не совпадает с таблицей"};
  return blocks;
}

// Writes the blocks over the library file and loads it again with the given
// selection; the pending confirmation no longer fits the rows and is dropped.
Status rewriteAndReload(LibraryContext& ctx, const std::vector<MaterialBlock>& blocks,
                        int selection) {
  // A failed write returns before the window, the selection or the rows are touched.
  if (Status st = writeFileAtomically(libraryPath(ctx), blocksFileBytes(blocks)); !st) return st;
  closeConfirmation(ctx);
  // Set before the load, because the end of the load drops a selection beyond the rows read and
  // draws the border from it.
  ctx.lib.LIB_SEL = static_cast<std::int16_t>(selection);
  // A failed load tells the operator itself. The file is already written by then, so it is not
  // returned as a failure, which callers would report as "unchanged".
  loadLibrary(ctx);
  return {};
}

void move(LibraryContext& ctx, bool up) {
  LibraryState& lib = ctx.lib;
  const int p = lib.LIB_SEL;
  const int c = lib.LIB_COUNT;
  // The material needs a neighbour on the side it moves to: with 5 materials, up takes positions 2
  // to 5 and down takes 1 to 4.
  if (lib.busy || (up ? !(p >= 2 && p <= c) : !(p >= 1 && p < c))) return;
  constexpr std::string_view kWhat = "Материал не перемещен";
  const LibraryBusy busy(ctx);
  auto blocks = readBlocks(ctx);
  if (!blocks) {
    tell(ctx, kWhat, blocks.failure());
    return;
  }
  // Blocks counted from 0: material p is block p - 1.
  const auto upper = static_cast<std::size_t>(up ? p - 2 : p - 1);
  // For p = 3, up gives upper = 1 and exchanges blocks 1 and 2 (materials 2 and 3); down gives
  // upper = 2 and exchanges blocks 2 and 3.
  std::swap(blocks.value()[upper], blocks.value()[upper + 1]);
  if (const Status st = rewriteAndReload(ctx, *blocks, up ? p - 1 : p + 1); !st) {
    tell(ctx, kWhat, st.failure());
    return;
  }
  // Here p is still the position before the move, while LIB_SEL was already set to the new one.
  ctx.c.Labn[static_cast<std::size_t>(p)].background = colours::kWhite;
}

// What the operator is told a failed edit did not do.
std::string_view notDone(LibraryEdit kind) {
  return kind == LibraryEdit::Insert   ? "Материал не вставлен"
         : kind == LibraryEdit::Delete ? "Материал не удален"
                                       : "Материал не исправлен";
}

// Shows the refusal's own words, without the ending that tell adds. A refusal with no message
// closes the window silently.
void refuse(LibraryContext& ctx, const Failure& why) {
  if (!why.message.empty()) ctx.svc.dialogs.message(why.message, kApplicationTitle);
  // A box the operator can put right keeps the window open.
  if (why.kind != kEntryRefused) closeConfirmation(ctx);
}

}  // namespace

void insmatChosen(LibraryContext& ctx) {
  if (!canEdit(ctx) || ctx.lib.LIB_COUNT >= kLibraryRows) return;
  openConfirmation(ctx, LibraryEdit::Insert,
                   "Перед " + selectedName(ctx) + "  будет вставлен новый материал. Продолжить?",
                   "НОВЫЙ МАТЕРИАЛ");
  ctx.confirm.nameBox.text.clear();
  ctx.confirm.densityBox.text.clear();
  ctx.confirm.zBox.text = "1";
}

void delmatChosen(LibraryContext& ctx) {
  if (!canEdit(ctx)) return;
  openConfirmation(ctx, LibraryEdit::Delete,
                   "Материал " + selectedName(ctx) + "  будет удален. Продолжить?", "УДАЛЕНИЕ");
}

void cormatChosen(LibraryContext& ctx) {
  if (!canEdit(ctx)) return;
  const auto k = static_cast<std::size_t>(ctx.lib.LIB_SEL);
  openConfirmation(ctx, LibraryEdit::Correct,
                   "Материал " + selectedName(ctx) + "  будет корректирован. Продолжить?",
                   "КОРРЕКЦИЯ");
  ctx.confirm.nameBox.text = selectedName(ctx);
  // The boxes show the loaded single-precision values as text, not the characters that stand in
  // the file.
  ctx.confirm.densityBox.text = singleText(ctx.s.LIB_DENSITY[k]);
  ctx.confirm.zBox.text = singleText(ctx.s.LIB_ZFACTOR[k]);
}

void moveupChosen(LibraryContext& ctx) {
  move(ctx, true);
}

void movedownChosen(LibraryContext& ctx) {
  move(ctx, false);
}

void confirmationTyped(LibraryContext& ctx, ConfirmationBox box, std::string text) {
  ConfirmationControls& w = ctx.confirm;
  Control& target = box == ConfirmationBox::Name      ? w.nameBox
                    : box == ConfirmationBox::Density ? w.densityBox
                                                      : w.zBox;
  // Stored as typed; the text is judged only when the operator accepts.
  target.text = std::move(text);
}

void confirmationAccepted(LibraryContext& ctx) {
  LibraryState& lib = ctx.lib;
  if (lib.busy) return;
  // Taken before the file is read: events let in meanwhile may change the boxes.
  const PendingEdit edit = lib.pending;
  const ConfirmationControls& w = ctx.confirm;
  const MaterialEntry entry{w.nameBox.text, w.densityBox.text, w.zBox.text};
  // What the rows on display refuse is refused without reading the file; the
  // file is taken only when it holds those rows, so the blocks judge alike.
  const auto names = std::span(lib.LIB_NAME).subspan(1, static_cast<std::size_t>(lib.LIB_COUNT));
  if (const auto refused = editRefusal(names, edit, entry)) {
    refuse(ctx, *refused);
    return;
  }
  // Held through reading, writing and reloading, and released by its destructor on each return
  // below.
  const LibraryBusy busy(ctx);
  auto blocks = readBlocks(ctx);
  if (!blocks) {
    tell(ctx, notDone(edit.kind), blocks.failure());
    closeConfirmation(ctx);
    return;
  }
  const auto edited = editBlocks(std::move(blocks).value(), edit, entry);
  if (!edited) {
    refuse(ctx, edited.failure());
    return;
  }
  if (const Status st = rewriteAndReload(ctx, edited->blocks, edited->selection); !st) {
    tell(ctx, notDone(edit.kind), st.failure());
    // rewriteAndReload closes the window only after a successful write, so a failed one has to
    // close it here.
    closeConfirmation(ctx);
  }
}

// An edit already accepted works from its own copy of the pending edit, so this drops only one
// that is still waiting.
void confirmationDeclined(LibraryContext& ctx) {
  closeConfirmation(ctx);
}

}  // namespace vzr
