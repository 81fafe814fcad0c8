#pragma once

// The file commands Load and Save of the layer program, and the program's
// file format. The field format and the file layer under them are in io/.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vzr {

struct LayerProgram;
struct ProgramState;
struct MainContext;

/// Filter of the save dialog.
inline constexpr std::string_view kSaveProgramFilter = "(*.vzr)|*.vzr|";
/// Filter of the open dialog; the pattern matches the extension in any letter case.
inline constexpr std::string_view kLoadProgramFilter = "(*.VZR)|*.VZR";
/// Title of the window after a load or an import: this, then the file's path.
inline constexpr std::string_view kLoadedTitlePrefix = "ВZR";
/// Start of the refusal of a save when a layer holds a value beyond the
/// single range; the layer, the field and the value follow.
inline constexpr std::string_view kUnwritableValueText =
    "ЗНАЧЕНИЕ ВНЕ ДОПУСТИМОГО ДИАПАЗОНА, ФАЙЛ НЕ ЗАПИСАН: ";

/// The bytes of a layer-program file: the count NLAYER, then for each layer
/// 1..NLAYER its THICK, THRESHOLD, DENSITY, MATERIAL, ZFACTOR and KGF, one
/// field per line (1 + 6N lines, each ended by CR LF). A count outside 0..200
/// is written held to that range, so the file never states a layer that the
/// program cannot hold. STARTED is not stored.
std::string layerProgramBytes(const LayerProgram& program);

/// What reading a layer-program file did.
struct ProgramReadOutcome {
  /// Layers 1..layersRead had all six fields read (their tooltips are due).
  int layersRead = 0;
  /// The first error, its message naming the line, the layer and the field.
  Status status;
};

/// Reads a layer-program file into `program`, storing every value as soon as
/// it is read, and stops at the first error; what was stored before it stays.
/// NLAYER takes the stated count (held to 200 for a larger one); a negative
/// count is refused and leaves NLAYER as it was. Reading ends without error
/// when the bytes end cleanly after a complete layer, even before the stated
/// count; a layer 201 that the bytes go on to is refused (LayerCount). Layers
/// above those read, LAYER_COUNT, CUR_LAYER and every STARTED flag are left
/// alone.
ProgramReadOutcome readLayerProgram(std::string_view bytes, LayerProgram& program);

/// Post-load refresh, after every load and design import whatever came of it:
/// MEASHUREMENT false, CUR_LAYER 1, LAYER_COUNT = NLAYER, then SHOWTAB.
/// The scroll position and the selected row stay.
void refreshAfterLoad(MainContext& ctx);

/// Menu item Load: asks for a file with the open dialog and, unless it is
/// cancelled, reads it into the program (readLayerProgram), sets the density
/// tooltips of table rows 1..8 to the names of the layers read, and after a
/// read without error sets the title to "ВZR" + the path. Then, in every
/// case, the post-load refresh; an error is shown afterwards in a message
/// box titled "VZR40-2". While a run is active it is refused with a message
/// before the dialog opens, and nothing changes.
void loadProgram(MainContext& ctx);

/// Menu item Save: asks for a file name with the save dialog (used as given,
/// no extension added) and, unless it is cancelled, replaces that file with
/// the program (layerProgramBytes) atomically. A failure is shown in a message
/// box titled "VZR40-2" and leaves the former file as it was. Nothing else
/// changes, the title neither. A program holding a density, Z factor or
/// geometric factor that is not a finite single (which the reader would
/// refuse) is not written: the box names the first such layer and field.
void saveProgram(MainContext& ctx);

/// Notes `path` as the program's source: the SHA-256 of `fileBytes` (the
/// file as read or written) and of the program's own file bytes now.
void noteProgramSource(ProgramState& s, const std::string& path, std::string_view fileBytes);
/// The program no longer is what it was when its source was noted: its own
/// file bytes differ (a value typed, a layer inserted or removed).
bool programChangedSinceSource(const ProgramState& s);

/// The first value of layers 1..NLAYER that a layer-program file cannot keep
/// (not a finite single), as "слой K, field: value"; nothing when all can.
std::optional<std::string> unwritableValue(const LayerProgram& program);

}  // namespace vzr
