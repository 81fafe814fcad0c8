#include "files/layer_program_file.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/application_title.h"
#include "base/number_text.h"
#include "base/sha256.h"
#include "editor/current_layer.h"
#include "editor/table_view.h"
#include "io/field_error.h"
#include "io/field_reader.h"
#include "io/field_writer.h"
#include "io/file_io.h"
#include "run/run_control.h"
#include "window/main_context.h"

namespace vzr {
namespace {

// The dialogs are titled like the menu items that open them.
constexpr std::string_view kLoadDialogTitle = "Загрузить";
constexpr std::string_view kSaveDialogTitle = "Сохранить ";

// A layer record's fields in file order, as an error message names them.
constexpr std::string_view kCountField = "число слоёв";
constexpr std::string_view kThickField = "толщина";
constexpr std::string_view kThresholdField = "порог. толщина";
constexpr std::string_view kDensityField = "плотность";
constexpr std::string_view kMaterialField = "материал";
constexpr std::string_view kZfactorField = "Z фактор";
constexpr std::string_view kKgfField = "геом. фактор";

}  // namespace

// These bytes are also what the change check hashes, so a field not written here, such as
// CUR_LAYER, never makes the program count as changed.
std::string layerProgramBytes(const LayerProgram& program) {
  // Keeps the written count and the loop within the layer limit even if NLAYER lies outside it.
  const int n = std::clamp<int>(program.NLAYER, 0, kMaxLayers);
  FieldWriter w;
  w.integer(n);
  for (int k = 1; k <= n; ++k) {
    const LayerRecord& l = program.layer(k);
    w.integer(l.THICK);
    w.integer(l.THRESHOLD);
    w.single(l.DENSITY);
    w.text(l.MATERIAL);
    w.single(l.ZFACTOR);
    w.single(l.KGF);
  }
  return w.bytes();
}

ProgramReadOutcome readLayerProgram(std::string_view bytes, LayerProgram& program) {
  FieldReader r(bytes);
  ProgramReadOutcome out;
  std::int16_t n = 0;
  if (out.status = readInto(r, n, 0, kCountField); !out.status) return out;
  const std::size_t countLine = r.fieldLine();
  if (n < 0) {
    out.status =
        atPlace(fieldFailure(FieldErrorKind::LayerCount, integerText(n)), countLine, 0, {});
    return out;
  }
  out.statedCount = n;
  program.NLAYER = std::min<std::int16_t>(n, kMaxLayers);

  for (int k = 1; k <= n; ++k) {
    if (k > kMaxLayers) {
      const std::string why = integerText(n) + ", больше " + integerText(kMaxLayers);
      out.status = atPlace(fieldFailure(FieldErrorKind::LayerCount, why), countLine, 0, {});
      return out;
    }
    // Every value goes into its slot as soon as it is read, so that a
    // failure keeps everything before it.
    LayerRecord& l = program.layer(k);
    Status& st = out.status;
    st = readInto(r, l.THICK, k, kThickField);
    if (st) st = readInto(r, l.THRESHOLD, k, kThresholdField);
    if (st) st = readInto(r, l.DENSITY, k, kDensityField);
    if (st) st = readInto(r, l.MATERIAL, k, kMaterialField);
    if (st) st = readInto(r, l.ZFACTOR, k, kZfactorField);
    if (st) st = readInto(r, l.KGF, k, kKgfField);
    if (!st) return out;
    out.layersRead = k;
    if (r.atEnd()) break;
  }
  return out;
}

void noteProgramSource(ProgramState& s, const std::string& path, std::string_view fileBytes) {
  // The first hash is of the file's own bytes, the second of the program as it would be written
  // now. They can differ for a loaded file, for instance one that ends early, so changes are
  // judged by the second alone.
  s.programSource = {path, Sha256::hex(fileBytes), Sha256::hex(layerProgramBytes(s.program))};
}

// Compares content rather than tracking edits, so a value changed and then set back counts as
// unchanged.
bool programChangedSinceSource(const ProgramState& s) {
  return Sha256::hex(layerProgramBytes(s.program)) != s.programSource.programSha256;
}

std::string layerNumbersText(int from, int to) {
  return from == to ? integerText(from) : integerText(from) + "–" + integerText(to);
}

void refreshAfterLoad(MainContext& ctx) {
  ctx.s.MEASHUREMENT = kFalse;
  ctx.s.program.CUR_LAYER = 1;
  ctx.s.program.LAYER_COUNT = ctx.s.program.NLAYER;
  SHOWTAB(ctx);
  showCurrentLayer(ctx);
}

bool isProgramFileName(std::string_view path) {
  // Save adds no extension, so a program saved under a bare name is read too.
  const std::string_view name = path.substr(path.find_last_of("/\\") + 1);
  if (!name.empty() && name.find('.') == std::string_view::npos) return true;
  constexpr std::string_view kEnding = ".vzr";
  if (path.size() < kEnding.size()) return false;
  const std::string_view ending = path.substr(path.size() - kEnding.size());
  // ASCII letters only: a byte of a UTF-8 name never folds into one of them.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  return std::equal(ending.begin(), ending.end(), kEnding.begin(),
                    [&](char a, char b) { return lower(a) == b; });
}

namespace {

// After which layer a file that ended early ended, and what the program
// holds now: layers 1..read from the file, the rest of the count it states
// (as far as the program holds layers) as they were.
std::string endedEarlyText(int read, int stated) {
  const int held = std::min(stated, kMaxLayers);
  std::string text = "после слоя " + integerText(read) + " из " + integerText(stated) + ". ";
  text += read == 1 ? "Слой 1 загружен" : "Слои " + layerNumbersText(1, read) + " загружены";
  text += " из файла";
  if (read < held) {
    const bool one = read + 1 == held;
    text += one ? ", слой " : ", слои ";
    text += layerNumbersText(read + 1, held);
    text += one ? " остался прежним" : " остались прежними";
  }
  return text + ".";
}

}  // namespace

void loadProgram(MainContext& ctx) {
  if (refusedDuringRun(ctx)) return;
  const auto path = ctx.svc.fileDialogs.openFile(kLoadDialogTitle, kLoadProgramFilter);
  // What is not read changes nothing, not even the current layer: the run
  // button would otherwise start another layer than the one on display.
  if (!path || path->empty()) return;
  if (!isProgramFileName(*path)) {
    ctx.svc.dialogs.message(std::string(kNotAProgramFileText) + *path, kApplicationTitle);
    return;
  }
  const auto bytes = readFileBytes(*path);
  if (!bytes) {
    ctx.svc.dialogs.message(bytes.failure().message, kApplicationTitle);
    return;
  }
  ProgramState& s = ctx.s;
  const bool sameFile = Sha256::hex(*bytes) == s.programSource.fileSha256;
  const std::string programBefore = layerProgramBytes(s.program);
  const ProgramReadOutcome out = readLayerProgram(*bytes, s.program);
  for (int k = 1; k <= std::min(out.layersRead, kRowsPerPage); ++k)
    ctx.c.tabp[static_cast<std::size_t>(k)].tooltip = s.program.layer(k).MATERIAL;
  // The marks say how far each layer of one program went; a layer of another
  // program would go on from a thickness it never reached. A read that fails
  // leaves part of the file in the program: another program, unless nothing
  // of it differs from what was there.
  // Asked only of a failed read (a whole one is another program unless it is
  // the same file): a program of 200 layers is not written out for nothing.
  const bool changed = !out.status && layerProgramBytes(s.program) != programBefore;
  if (out.status ? !sameFile : changed) clearStartedMarks(s.program);
  if (out.status) ctx.c.title = std::string(kLoadedTitlePrefix) + *path;
  // The refresh comes before the box so that the program is whole again
  // before the box's loop lets timers and frames run.
  refreshAfterLoad(ctx);
  if (out.status)
    noteProgramSource(s, *path, *bytes);
  else if (changed)
    s.programSource = {};
  if (!out.status) {
    ctx.svc.dialogs.message(out.status.failure().message, kApplicationTitle);
  } else if (out.layersRead < out.statedCount) {
    ctx.svc.dialogs.message(
        std::string(kFileEndedEarlyText) + endedEarlyText(out.layersRead, out.statedCount),
        kApplicationTitle);
  }
}

// Reports the first value that is not finite, going through the same layers that layerProgramBytes
// writes. The integer fields need no such check.
std::optional<std::string> unwritableValue(const LayerProgram& program) {
  const int n = std::clamp<int>(program.NLAYER, 0, kMaxLayers);
  for (int k = 1; k <= n; ++k) {
    const LayerRecord& l = program.layer(k);
    const std::pair<float, std::string_view> values[] = {
        {l.DENSITY, kDensityField}, {l.ZFACTOR, kZfactorField}, {l.KGF, kKgfField}};
    for (const auto& [v, field] : values)
      if (!std::isfinite(v))
        return "слой " + integerText(k) + ", " + std::string(field) + ": " + singleText(v);
  }
  return std::nullopt;
}

void saveProgram(MainContext& ctx) {
  // There is no refusal during a run here, unlike in loadProgram.
  const auto path = ctx.svc.fileDialogs.saveFile(kSaveDialogTitle, kSaveProgramFilter);
  if (!path || path->empty()) return;
  // A value the reader refuses would lose every field after it on the next load.
  if (const auto bad = unwritableValue(ctx.s.program)) {
    ctx.svc.dialogs.message(std::string(kUnwritableValueText) + *bad, kApplicationTitle);
    return;
  }
  const std::string bytes = layerProgramBytes(ctx.s.program);
  if (const Status st = writeFileAtomically(*path, bytes); !st) {
    ctx.svc.dialogs.message(st.failure().message, kApplicationTitle);
    return;
  }
  // Noted only once the file is in place; after a failed write the former source stays.
  noteProgramSource(ctx.s, *path, bytes);
}

}  // namespace vzr
