#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "state/program_state.h"

namespace vzr {

/// A run that was going when the state was written, with no stop since.
struct CutRun {
  double startDays = 0.0;  ///< its start on the wall clock (RunStartReport::wallDays, UTC days)
  double startA = 0.0;     ///< the layer's thickness at its start, Å
};

/// What a layer program needs to be taken up again after the program ended:
/// where it came from, its layers with every stored field (the started marks
/// and the thickness each reached among them), the current layer, and the
/// run going on.
struct RunState {
  ProgramSource source;     ///< the file the program was loaded from, saved to or imported from
  std::int16_t NLAYER = 0;  ///< as LayerProgram::NLAYER, 0..200
  std::int16_t LAYER_COUNT = 0;  ///< as LayerProgram::LAYER_COUNT, 0..200
  std::int16_t CUR_LAYER = 1;    ///< as LayerProgram::CUR_LAYER, 1..200
  /// Layers 1..size(), one for each of 1..max(NLAYER, LAYER_COUNT).
  std::vector<LayerRecord> layers;
  /// The running layer is CUR_LAYER, its reachedA the thickness it had then.
  std::optional<CutRun> run;
};

/// The state of `s` now: layers 1..max(NLAYER, LAYER_COUNT) as they stand,
/// and with `run` the running layer's reachedA the thickness it has now
/// (THICKNESS). The counts are held to 0..200 and the current layer to
/// 1..200, so that runStateText always reads back.
RunState runStateOf(const ProgramState& s, std::optional<CutRun> run);

/// The file's bytes for `state`, UTF-8 with "\n" line ends, meant to be read
/// by a person as well:
///   vzr-run-state 1
///   # comment lines
///   source_path = "…"            (quoted, see below; "" for none)
///   source_file_sha256 = HEX     (64 hexadecimal digits, or nothing)
///   source_program_sha256 = HEX
///   nlayer = N                   (0..200)
///   layer_count = N              (0..200)
///   current_layer = K            (1..200)
///   run_going = 0 | 1
///   run_started_days = D         (UTC days since 1899-12-30; 0 without a run)
///   run_start_a = A              (Å; 0 without a run)
///   layer = K, STARTED, REACHED_A, THICK, THRESHOLD, DENSITY, ZFACTOR, KGF, "MATERIAL"
///   …                            (K = 1, 2, … in order)
///   end
/// Numbers are written as the shortest text that reads back to the same
/// value, "." the decimal mark. A quoted text keeps every byte: "\\", "\""
/// and the controls are escaped ("\n", "\r", "\t", "\xHH"), and every byte
/// from 0x80 up as "\xHH" when the text is not UTF-8.
std::string runStateText(const RunState& state);

/// The state the bytes hold. A UTF-8 byte order mark, CR LF line ends, blank
/// lines and "#" comment lines are taken. The first line must name the
/// format and version 1; each key must come once with a value in its range
/// (every number finite), the layer lines numbered from 1 in order, as many
/// as max(nlayer, layer_count), and "end" must close the file. A failure
/// says why, naming its line ("строка 4: …") where it has one.
Result<RunState> parseRunState(std::string_view bytes);

}  // namespace vzr
