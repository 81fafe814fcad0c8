#include "library/library_editing.h"

#include <limits>
#include <utility>
#include <vector>

#include "base/number_text.h"
#include "io/cp1251.h"
#include "io/file_io.h"
#include "library/library_blocks.h"
#include "library/library_file.h"
#include "library/library_load.h"
#include "window/library_context.h"

namespace vzr {
namespace {

constexpr std::string_view kUnchanged = ". Файл библиотеки оставлен без изменений.";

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
  ctx.lib.pending = {kind, ctx.lib.LIB_SEL, selectedName(ctx)};
}

void closeConfirmation(LibraryContext& ctx) {
  ctx.confirm.visible = false;
  ctx.lib.pending = {};
}

void tell(LibraryContext& ctx, std::string_view what, const Failure& why) {
  std::string text(what);
  text.append(": ").append(why.message).append(kUnchanged);
  ctx.svc.dialogs.message(text, kLibraryTitle);
}

// The library file as blocks, if it can be rewritten by them: the rows on
// display must be its materials, or the selection would name another one.
Result<std::vector<MaterialBlock>> readBlocks(LibraryContext& ctx) {
  const auto bytes = readFileBytes(libraryPath(ctx));
  if (!bytes) return bytes.failure();
  const auto fields = readFieldsAsText(*bytes, [&ctx] { ctx.svc.events.processPendingEvents(); });
  if (!fields) return fields.failure();
  auto blocks = splitIntoBlocks(*fields);
  if (!blocks) return blocks.failure();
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
  if (Status st = writeFileAtomically(libraryPath(ctx), blocksFileBytes(blocks)); !st) return st;
  closeConfirmation(ctx);
  ctx.lib.LIB_SEL = static_cast<std::int16_t>(selection);
  loadLibrary(ctx);
  return {};
}

void move(LibraryContext& ctx, bool up) {
  LibraryState& lib = ctx.lib;
  const int p = lib.LIB_SEL;
  const int c = lib.LIB_COUNT;
  if (lib.busy || (up ? !(p >= 2 && p <= c) : !(p >= 1 && p < c))) return;
  constexpr std::string_view kWhat = "Материал не перемещен";
  setLibraryBusy(ctx, true);
  auto blocks = readBlocks(ctx);
  if (!blocks) {
    tell(ctx, kWhat, blocks.failure());
  } else {
    // Blocks counted from 0: material p is block p - 1.
    const auto upper = static_cast<std::size_t>(up ? p - 2 : p - 1);
    std::swap(blocks.value()[upper], blocks.value()[upper + 1]);
    if (const Status st = rewriteAndReload(ctx, *blocks, up ? p - 1 : p + 1); !st) {
      tell(ctx, kWhat, st.failure());
    } else {
      ctx.c.Labn[static_cast<std::size_t>(p)].background = colours::kWhite;
    }
  }
  setLibraryBusy(ctx, false);
}

// The whole text is one number: blanks around it, an optional sign, digits
// with at most one decimal mark ("." or ","), an optional exponent. A second
// mark is refused rather than read as the end of the number.
bool isNumberText(std::string_view t) {
  std::size_t i = 0;
  const auto blanks = [&] {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  };
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i - from;
  };
  blanks();
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  blanks();
  return i == t.size();
}

struct MaterialEntry {
  std::string name;
  float density = 0.0F;
  float zfactor = 0.0F;
};

Result<MaterialEntry> readEntry(const ConfirmationControls& w) {
  MaterialEntry e;
  e.name = w.nameBox.text;
  if (e.name.find_first_not_of(" \t") == std::string::npos)
    return Failure{0, "Введите название материала"};
  if (e.name.find('"') != std::string::npos)
    return Failure{0, "Название материала не может содержать кавычки"};
  if (e.name.find_first_of("\r\n") != std::string::npos)
    return Failure{0, "Название материала должно быть одной строкой"};
  if (utf8ToCp1251(e.name).replaced != 0)
    return Failure{0, "В названии материала есть знаки, которых нет в кодировке файла библиотеки"};
  const auto positive = [](const std::string& text, float& out) {
    if (!isNumberText(text)) return false;
    out = libraryValue(text, DecimalMark::PointOrComma);
    return out > 0.0F && out <= std::numeric_limits<float>::max();
  };
  if (!positive(w.densityBox.text, e.density))
    return Failure{0, "Плотность должна быть положительным числом (например, 2,2 или 2.2)"};
  if (!positive(w.zBox.text, e.zfactor))
    return Failure{0, "Z фактор должен быть положительным числом (например, 0,8 или 0.8)"};
  return e;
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
  target.text = std::move(text);
}

void confirmationAccepted(LibraryContext& ctx) {
  LibraryState& lib = ctx.lib;
  if (lib.busy) return;
  const PendingEdit edit = lib.pending;
  const bool valid = edit.position >= 1 && edit.position <= lib.LIB_COUNT &&
                     lib.LIB_NAME[static_cast<std::size_t>(edit.position)] == edit.name;
  if (edit.kind == LibraryEdit::None || !valid) {
    closeConfirmation(ctx);
    return;
  }

  std::string_view what;
  MaterialEntry entry;
  switch (edit.kind) {
    case LibraryEdit::Insert:
    case LibraryEdit::Correct: {
      auto typed = readEntry(ctx.confirm);
      if (!typed) {
        // The window stays open for the operator to put the value right.
        ctx.svc.dialogs.message(typed.failure().message, kLibraryTitle);
        return;
      }
      entry = std::move(typed).value();
      what = edit.kind == LibraryEdit::Insert ? "Материал не вставлен" : "Материал не исправлен";
      if (edit.kind == LibraryEdit::Insert && lib.LIB_COUNT >= kLibraryRows) {
        closeConfirmation(ctx);
        return;
      }
      break;
    }
    case LibraryEdit::Delete:
      what = "Материал не удален";
      if (lib.LIB_COUNT <= 1) {
        ctx.svc.dialogs.message(
            std::string(what) + ": в библиотеке должен остаться хотя бы один материал.",
            kLibraryTitle);
        closeConfirmation(ctx);
        return;
      }
      break;
    case LibraryEdit::None:
      break;
  }

  setLibraryBusy(ctx, true);
  auto blocks = readBlocks(ctx);
  if (!blocks) {
    tell(ctx, what, blocks.failure());
    closeConfirmation(ctx);
    setLibraryBusy(ctx, false);
    return;
  }
  std::vector<MaterialBlock>& v = blocks.value();
  const auto at = v.begin() + (edit.position - 1);
  int selection = edit.position;
  if (edit.kind == LibraryEdit::Insert) {
    v.insert(at, newMaterialBlock(entry.name, entry.density, entry.zfactor));
  } else if (edit.kind == LibraryEdit::Delete) {
    v.erase(at);
    selection = 0;
  } else {
    const MaterialBlock fresh = newMaterialBlock(entry.name, entry.density, entry.zfactor);
    at->front() = fresh.front();
    (*at)[1] = fresh[1];
    at->back() = fresh.back();
  }
  if (const Status st = rewriteAndReload(ctx, v, selection); !st) {
    tell(ctx, what, st.failure());
    closeConfirmation(ctx);
  }
  setLibraryBusy(ctx, false);
}

void confirmationDeclined(LibraryContext& ctx) {
  closeConfirmation(ctx);
}

}  // namespace vzr
