#pragma once

#include <string_view>

namespace vzr {

struct LibraryContext;
struct ProgramState;

/// The message of a failed library load.
inline constexpr std::string_view kLibraryLoadFailed = "FOLDER TRELWANIX NO FOUND LIB NO LOAD";
/// Start of the message that names the materials whose density or Z factor
/// lies beyond the single range; such a material is never put into a layer.
inline constexpr std::string_view kLibraryValuesOutOfRange =
    "ЗНАЧЕНИЯ ВНЕ ДОПУСТИМОГО ДИАПАЗОНА, МАТЕРИАЛ НЕ БУДЕТ ВСТАВЛЕН В СЛОЙ: ";

/// The library load (Form_Load). Refused, returning false, while another load
/// or a rewrite of the file is running (events it lets run cannot start a
/// second one); otherwise as loadLibrary, with the window busy meanwhile.
bool Form_Load(LibraryContext& ctx);

/// Reads the library file into the rows: LIB_COUNT from 0, every cell hidden,
/// then at most 10000 fields, each read as text. A field starting with "_"
/// names the next material (row LIB_COUNT + 1, its name cell shown); every
/// other field is a value of the last named material: the first its density
/// (LIB_DENSITY and the density cell), each further one its Z factor
/// (LIB_ZFACTOR and the Z cell), so the last one counts. Pending events run
/// after every field. A missing or unreadable file, an empty field, a value
/// before the first name or a 25th name stops the load at that field with
/// the message "FOLDER TRELWANIX NO FOUND LIB NO LOAD" (title "VZR40-2") and
/// hides the window; what was read before stays. A whole load after which a
/// material's density or Z factor is beyond the single range names those
/// materials in one message (kLibraryValuesOutOfRange). Returns whether the
/// whole file loaded. The caller holds the window busy.
bool loadLibrary(LibraryContext& ctx);

/// Row k's density and Z factor are numbers a layer can hold (and a layer
/// program file keep).
bool libraryValuesUsable(const ProgramState& s, int k);

/// Marks the window busy or free: the editing commands and the confirmation
/// are unavailable while it is busy.
void setLibraryBusy(LibraryContext& ctx, bool busy);

/// Holds the window busy (setLibraryBusy) while it lives.
class LibraryBusy {
 public:
  explicit LibraryBusy(LibraryContext& ctx) : ctx_(ctx) { setLibraryBusy(ctx_, true); }
  ~LibraryBusy() { setLibraryBusy(ctx_, false); }
  LibraryBusy(const LibraryBusy&) = delete;
  LibraryBusy& operator=(const LibraryBusy&) = delete;

 private:
  LibraryContext& ctx_;
};

/// Brings the editing menu and the selection mark up to date: the commands
/// are available only for a selected material while the window is not busy
/// (an insert only below 24 materials, a move only where there is a
/// neighbour); the three cells of the selected row have a border.
void refreshEditing(LibraryContext& ctx);

}  // namespace vzr
