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
/// Start of the refusal of a file whose name Load does not read; the path follows.
inline constexpr std::string_view kNotAProgramFileText =
    "Загружаются только файлы программы слоёв: с расширением .vzr или без расширения. Файл не "
    "загружен: ";
/// Start of the message on a file that ends cleanly before the layers it
/// states (a layer program or a design); after which layer it ended and
/// what the program now holds follow.
inline constexpr std::string_view kFileEndedEarlyText = "Файл кончился раньше, чем указано в нём: ";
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

/// True when the name ends in ".vzr" in any letter case (ASCII: ".VZR",
/// ".Vzr"), or has no extension at all (Save writes a name as typed): the
/// only names Load reads.
bool isProgramFileName(std::string_view path);

/// What reading a layer-program file did.
struct ProgramReadOutcome {
  /// The count the file states, as read (before it is held to 200); 0 until
  /// a count of 0 or more is read.
  int statedCount = 0;
  /// Layers 1..layersRead had all six fields read (their tooltips are due).
  /// Fewer than statedCount without an error: the file ended early.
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

/// "K" for one layer, "K–M" for several: the layers an ended-early message names.
std::string layerNumbersText(int from, int to);

/// Post-load refresh, after every load and design import that read its
/// file, whatever came of the reading: MEASHUREMENT false, CUR_LAYER 1,
/// LAYER_COUNT = NLAYER, SHOWTAB, then layer 1 shown (showCurrentLayer).
/// The scroll position and the selected row stay.
void refreshAfterLoad(MainContext& ctx);

/// Menu item Load: asks for a file with the open dialog. A cancel changes
/// nothing; so does a name not ending in ".vzr" (isProgramFileName) or a
/// file that cannot be read, each told in a message box titled "VZR40-2".
/// Otherwise it reads the file into the program (readLayerProgram), sets the
/// density tooltips of table rows 1..8 to the names of the layers read, and
/// after a read without error sets the title to "ВZR" + the path. A file
/// whose bytes differ from those of the program's source (the file loaded or
/// saved last) holds another program: every started mark and reached
/// thickness is cleared; the same file again keeps them, so that its layers
/// go on where they were. A read that stops at an error clears them when it
/// changed the program (it is then the source of no program) and keeps
/// them, with the source, when it did not. Then the post-load refresh; then
/// the error, or a file that ended cleanly before the layers it states (after
/// which layer, which layers are the file's and which were kept), is shown
/// in a message box titled "VZR40-2". While a run is active it is refused
/// with a message before the dialog opens, and nothing changes.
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
