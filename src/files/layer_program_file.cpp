/*
 * Writes and reads the layer program as a count followed by six fields per layer, and runs the
 * load and save commands around that. layerProgramBytes and readLayerProgram share one field order
 * and must be changed together. A successful load or save notes the path with hashes of the file
 * and of the program, against which later edits are detected; a load that fails after a file was
 * chosen clears that note. Loading fills the live program in place, so the refresh has to follow
 * even after an error.
 */
#include "files/layer_program_file.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/application_title.h"
#include "base/number_text.h"
#include "base/sha256.h"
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
  // Kept because a count that is too large is reported only after many more fields have been read.
  const std::size_t countLine = r.fieldLine();
  // A negative count is refused before NLAYER is touched; one that is too large is capped below
  // instead.
  if (n < 0) {
    out.status =
        atPlace(fieldFailure(FieldErrorKind::LayerCount, integerText(n)), countLine, 0, {});
    return out;
  }
  program.NLAYER = std::min<std::int16_t>(n, kMaxLayers);

  // Runs to the file's count, not the capped one: a count of 250 stores 200 records and fails on
  // reaching layer 201, unless the bytes end sooner after a whole record.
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
    // Ending after a whole record is no error. NLAYER still holds the count from the file, and the
    // layers not reached keep the records they had.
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

// Also runs when the dialog was cancelled, so the current layer returns to 1 even then.
void refreshAfterLoad(MainContext& ctx) {
  ctx.s.MEASHUREMENT = kFalse;
  ctx.s.program.CUR_LAYER = 1;
  ctx.s.program.LAYER_COUNT = ctx.s.program.NLAYER;
  SHOWTAB(ctx);
}

void loadProgram(MainContext& ctx) {
  if (refusedDuringRun(ctx)) return;
  Status status;
  const auto path = ctx.svc.fileDialogs.openFile(kLoadDialogTitle, kLoadProgramFilter);
  std::string fileBytes;
  if (path && !path->empty()) {
    if (const auto bytes = readFileBytes(*path); !bytes) {
      status = bytes.failure();
    } else {
      fileBytes = *bytes;
      const ProgramReadOutcome out = readLayerProgram(*bytes, ctx.s.program);
      for (int k = 1; k <= std::min(out.layersRead, kRowsPerPage); ++k)
        ctx.c.tabp[static_cast<std::size_t>(k)].tooltip = ctx.s.program.layer(k).MATERIAL;
      status = out.status;
      // Unlike the design import, the title changes only when the whole load succeeded.
      if (status) ctx.c.title = std::string(kLoadedTitlePrefix) + *path;
    }
  }
  // The refresh comes before the box so that the program is whole again
  // before the box's loop lets timers and frames run.
  refreshAfterLoad(ctx);
  // After an error the program may be a mix of old and new layers, so no file is noted as its
  // source.
  if (path && !path->empty()) {
    if (status)
      noteProgramSource(ctx.s, *path, fileBytes);
    else
      ctx.s.programSource = {};
  }
  if (!status) ctx.svc.dialogs.message(status.failure().message, kApplicationTitle);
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
