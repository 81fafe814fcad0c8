#include "files/design_import.h"

#include <algorithm>
#include <string>

#include "base/application_title.h"
#include "base/number_text.h"
#include "base/rounding.h"
#include "files/layer_program_file.h"
#include "io/field_error.h"
#include "io/field_reader.h"
#include "io/file_io.h"
#include "run/run_control.h"
#include "window/main_context.h"

namespace vzr {
namespace {

constexpr std::string_view kImportDialogTitle = "Импортировать из  LUMASTRAND";

// Field names for the operator, handed along with each read so that an error can name its field.
constexpr std::string_view kCountField = "число слоёв";
constexpr std::string_view kHeaderField = "заголовок";
constexpr std::string_view kScaleField = "масштаб толщин F";
constexpr std::string_view kValueField = "толщина по расчёту";
constexpr std::string_view kMaterialField = "материал";
constexpr std::string_view kRecordField = "запись слоя";
constexpr std::string_view kKgfField = "геом. фактор";
constexpr std::string_view kThresholdField = "порог. толщина";

// The name is compared with case, so "SiO2" matches nothing and its layer keeps the density it
// had.
struct KnownMaterial {
  std::string_view name;
  float density;
};
// "ti02" is written with the digit zero, as the design software names it.
constexpr KnownMaterial kKnownMaterials[] = {
    {"sio2", 2.7F}, {"zro2", 5.7F}, {"mgf2", 3.6F}, {"ti02", 4.2F}, {"al2o3", 3.8F},
};

// Passes over one field without storing it, adding line, layer and field name to a failure.
Status skipField(FieldReader& r, int layer, std::string_view field) {
  if (Status st = r.skip(); !st) return atPlace(st.failure(), r.fieldLine(), layer, field);
  return {};
}

// The header is seven fields: the count, two skipped, the scale, three skipped. An unfit count is
// reported only after all of them, so a reading error further on in the header takes precedence
// over it.
Status readHeader(FieldReader& r, LayerProgram& program, DesignImportState& state) {
  std::int16_t n = 0;
  Status st = readInto(r, n, 0, kCountField);
  if (!st) return st;
  // Taken now, because the reader has moved on to later fields by the time the count is refused.
  const std::size_t countLine = r.fieldLine();
  const bool countFits = n >= 0 && n <= kMaxLayers;
  if (countFits) program.NLAYER = n;
  for (int i = 0; i < 2 && st; ++i) st = skipField(r, 0, kHeaderField);
  if (st) st = readInto(r, state.F, 0, kScaleField);
  for (int i = 0; i < 3 && st; ++i) st = skipField(r, 0, kHeaderField);
  if (st && !countFits)
    st = atPlace(fieldFailure(FieldErrorKind::LayerCount, integerText(n)), countLine, 0, {});
  return st;
}

}  // namespace

bool isDesignFileName(std::string_view path) {
  // Without this the subtraction below would wrap round for a shorter name.
  if (path.size() < 3) return false;
  const std::string_view ending = path.substr(path.size() - 3);
  // ASCII letters only: a byte of a UTF-8 name never folds into one of them.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  return lower(ending[0]) == 'a' && lower(ending[1]) == 'n' && lower(ending[2]) == 'l';
}

DesignOutcome importDesignBytes(std::string_view bytes, LayerProgram& program,
                                DesignImportState& state) {
  DesignOutcome out;
  FieldReader r(bytes);
  if (out.status = readHeader(r, program, state); !out.status) return out;
  const int n = program.NLAYER;

  for (int k = n; k >= 1; --k) {
    LayerRecord& l = program.layer(k);
    Status& st = out.status;
    st = readInto(r, state.V[static_cast<std::size_t>(k)], k, kValueField);
    if (st) st = readInto(r, l.MATERIAL, k, kMaterialField);
    if (st) st = skipField(r, k, kRecordField);
    if (st) st = readInto(r, l.KGF, k, kKgfField);
    if (!st) return out;
    l.STARTED = kFalse;
    l.reachedA = 0.0;
    ++out.recordsRead;
    if (r.atEnd()) break;
  }
  out.read = true;

  for (int k = 1; k <= n; ++k) {
    LayerRecord& l = program.layer(k);
    const std::int32_t v = state.V[static_cast<std::size_t>(k)];
    const auto threshold = roundHalfEvenPercentInt16(v, state.F);
    if (!threshold) {
      const double shown = static_cast<double>(v) * static_cast<double>(state.F) / 100.0;
      out.status = atPlace(fieldFailure(FieldErrorKind::Overflow), 0, k,
                           std::string(kThresholdField) + " " + doubleText(shown));
      return out;
    }
    l.THRESHOLD = *threshold;
    const auto known = std::find_if(std::begin(kKnownMaterials), std::end(kKnownMaterials),
                                    [&](const KnownMaterial& m) { return m.name == l.MATERIAL; });
    if (known != std::end(kKnownMaterials)) l.DENSITY = known->density;
    out.layersDone = k;
  }
  return out;
}

namespace {

// After which record a design that ended early ended, and what the program
// holds now: the records run from layer n down, the last one read being
// layer `lowest`'s; the layers below it keep their own values, but their
// thresholds come from the design values the previous import left.
std::string endedEarlyText(int lowest, int n) {
  std::string text = "записи слоёв идут от последнего к первому, последней прочитана запись слоя " +
                     integerText(lowest) + " из " + integerText(n) + ". ";
  text += lowest == n ? "Слой " + integerText(n) + " взят"
                      : "Слои " + layerNumbersText(lowest, n) + " взяты";
  text += " из файла. ";
  text += lowest == 2 ? "Слой 1 остался прежним, но его"
                      : "Слои " + layerNumbersText(1, lowest - 1) + " остались прежними, но их";
  return text +
         " пороговая толщина рассчитана из проектной толщины прошлого импорта — проверьте её.";
}

}  // namespace

void importDesign(MainContext& ctx, DesignImportState& state) {
  if (refusedDuringRun(ctx)) return;
  const auto path = ctx.svc.fileDialogs.openFile(kImportDialogTitle, kDesignFilter);
  // As for a load: what is not read changes nothing, not even the current layer.
  if (!path || path->empty()) return;
  if (!isDesignFileName(*path)) {
    ctx.svc.dialogs.message(std::string(kNotADesignFileText) + *path, kApplicationTitle);
    return;
  }
  const auto bytes = readFileBytes(*path);
  if (!bytes) {
    ctx.svc.dialogs.message(bytes.failure().message, kApplicationTitle);
    return;
  }
  const DesignOutcome out = importDesignBytes(*bytes, ctx.s.program, state);
  if (out.read) ctx.c.title = std::string(kLoadedTitlePrefix) + *path;
  for (int k = 1; k <= std::min(out.layersDone, kRowsPerPage); ++k)
    ctx.c.tabp[static_cast<std::size_t>(k)].tooltip = ctx.s.program.layer(k).MATERIAL;
  // As after a load: the program is whole again before the box's loop runs.
  refreshAfterLoad(ctx);
  if (out.status)
    noteProgramSource(ctx.s, *path, *bytes);
  else
    ctx.s.programSource = {};
  const int n = ctx.s.program.NLAYER;
  std::string told;
  if (out.read && out.recordsRead < n)
    told = std::string(kFileEndedEarlyText) + endedEarlyText(n - out.recordsRead + 1, n);
  // A threshold that overflows may be one of the layers the file did not
  // give: the box says both.
  if (!out.status) {
    if (!told.empty()) told += "\n";
    told += out.status.failure().message;
  }
  if (!told.empty()) ctx.svc.dialogs.message(told, kApplicationTitle);
}

}  // namespace vzr
