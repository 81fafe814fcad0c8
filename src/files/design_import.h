#pragma once

// The file command INPORT: a layer program taken from a design file. The
// field format and the file layer under it are in io/.

#include <array>
#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "state/program_state.h"

namespace vzr {

struct MainContext;

/// Filter of the import's open dialog.
inline constexpr std::string_view kDesignFilter = "(*.anl)|*.anl";
/// Start of the refusal of a file whose name the import does not read; the path follows.
inline constexpr std::string_view kNotADesignFileText =
    "Импортируются только файлы проекта LUMASTRAND с расширением .anl. Файл не прочитан: ";

/// What the main window keeps from one design import to the next; nothing
/// else uses it.
struct DesignImportState {
  float F = 0.0F;  ///< thickness scale of the last header read, percent
  std::array<std::int32_t, kMaxLayers + 1> V{};  ///< design value of layer k in entry k
};

/// True when the last three characters of the name are "anl" in any letter
/// case (ASCII: "ANL", "Anl"): the only test made of a design file.
bool isDesignFileName(std::string_view path);

/// What importing a design did.
struct DesignOutcome {
  /// The header and records were read without error (the title is due).
  bool read = false;
  /// Whole records read, from layer N down: layers N - recordsRead + 1..N
  /// are the file's. Fewer than N with `read`: the file ended early.
  int recordsRead = 0;
  /// Layers 1..layersDone had their threshold and density set (tooltips due).
  int layersDone = 0;
  /// The first error, its message naming the line or the layer.
  Status status;
};

/// Imports a design file: the header (N into NLAYER, F into state.F, five
/// fields ignored), then the records of layers N down to 1 (V into state.V,
/// MATERIAL, one field ignored, KGF; STARTED cleared and the reached
/// thickness set to 0 once a record is whole), stopping without error when
/// the bytes end after a whole record. Then for
/// every layer 1..N: THRESHOLD := V * F / 100 rounded half to even (Overflow
/// outside 16 bits), and DENSITY from the table of known materials (exact
/// names "sio2", "zro2", "mgf2", "ti02", "al2o3"), other densities kept.
/// Everything stored before an error stays. A count outside 0..200 is
/// refused once the header is read, and NLAYER keeps its former value.
/// THICK and ZFACTOR are never touched.
DesignOutcome importDesignBytes(std::string_view bytes, LayerProgram& program,
                                DesignImportState& state);

/// Menu item INPORT: asks for a design file with the open dialog. A cancel
/// changes nothing; so does a name that does not end in "anl" (any case) or
/// a file that cannot be read, each told in a message box titled "VZR40-2".
/// Otherwise it imports the file (importDesignBytes), sets the title to
/// "ВZR" + the path once the records are read and the density tooltips of
/// table rows 1..8 for the layers done. Then the post-load refresh; then a
/// file that ended cleanly before the records it states (after which record,
/// which layers are the file's, and that the others kept their values with
/// thresholds from the previous import's design values) and an error are
/// shown in one message box titled "VZR40-2". While a run is active it is
/// refused with a message before the dialog opens, and nothing changes.
void importDesign(MainContext& ctx, DesignImportState& state);

}  // namespace vzr
