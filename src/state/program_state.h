#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "state/flags.h"

namespace vzr {

/// Capacity of a layer program: layers are numbered 1..kMaxLayers.
inline constexpr int kMaxLayers = 200;
/// Rows of the layer table on one page.
inline constexpr int kRowsPerPage = 8;
/// Highest sample index of the run log (samples are 1..kMaxSamples).
inline constexpr int kMaxSamples = 10000;
/// Library slots for densities (1..150) and Z factors (1..200).
inline constexpr int kLibDensitySlots = 150;
inline constexpr int kLibZfactorSlots = 200;

/// One layer of the program.
struct LayerRecord {
  std::string MATERIAL;        ///< material name, UTF-8 (shared with the library window)
  std::int16_t THICK = 0;      ///< thickness column, Å
  std::int16_t THRESHOLD = 0;  ///< threshold thickness, Å; a run starts only when it is not 0
  float DENSITY = 0.0F;        ///< g/cm³ (shared)
  float ZFACTOR = 0.0F;        ///< dimensionless, never used in the computation (shared)
  float KGF = 0.0F;            ///< geometric factor in percent, 100 means 1.0 (shared)
  Flag STARTED = kFalse;       ///< a run was started on this layer since the last new project
  /// The thickness the layer had reached when its last run stopped, Å: where
  /// a run started on it again goes on from. Meaningful while STARTED.
  double reachedA = 0.0;
};

/// The layer program: counts, current layer and the 200 slots. Slot 0 exists
/// (material and geometric factor have one) but no layer occupies it.
struct LayerProgram {
  std::int16_t NLAYER = 0;       ///< layers in the program (file count, plot condition)
  std::int16_t LAYER_COUNT = 0;  ///< layers as the table sees them (shared)
  std::int16_t CUR_LAYER = 0;    ///< current layer 1..200, may exceed NLAYER (shared)
  std::array<LayerRecord, kMaxLayers + 1> layers{};

  /// True for a number that names a slot a layer can occupy.
  static constexpr bool isLayerNumber(int k) { return k >= 1 && k <= kMaxLayers; }
  /// Slot k (0..200). Callers check the range; an out-of-range number is held
  /// to the nearest slot rather than reading outside the array.
  LayerRecord& layer(int k) { return layers[clampSlot(k)]; }
  const LayerRecord& layer(int k) const { return layers[clampSlot(k)]; }

 private:
  static constexpr std::size_t clampSlot(int k) {
    return static_cast<std::size_t>(k < 0 ? 0 : (k > kMaxLayers ? kMaxLayers : k));
  }
};

/// The file the layer program was last loaded from, saved to or imported
/// from, for the run records. Empty after start-up, a new project and a
/// load or an import that failed.
struct ProgramSource {
  std::string path;           ///< as the dialog gave it
  std::string fileSha256;     ///< of the file's bytes as read or written, hexadecimal
  std::string programSha256;  ///< of the program's own file bytes then, to tell a later change
};

/// A thickness at a time on the steady clock (Clock::steadyMs), with the
/// frequency it was computed from.
struct TimedThickness {
  std::int64_t ms = 0;
  double thicknessA = 0.0;
  double hz = 0.0;
};

/// All program state shared by the main window and the material library
/// window. Every handler reads and writes these fields directly; the comments
/// name the owner where it is not the main window.
struct ProgramState {
  LayerProgram program;

  // Measurement, written by the receive path on every frame.
  std::vector<std::uint8_t> RXBUF;  ///< bytes of the last read
  std::int16_t STATUS_BYTE = 0;     ///< byte 0 of the last frame; bit 2 = oscillates
  Flag GENERATION = kFalse;         ///< the crystal oscillates
  double FREQ = 0.0;                ///< crystal frequency, Hz
  double FREQ_REF = 0.0;            ///< frequency when the present run started
  double DFREQ = 0.0;               ///< FREQ_REF - FREQ while running
  /// The thickness the running layer had reached before this run, Å: 0 for
  /// a layer started from zero, else its reachedA at the start.
  double runBaseA = 0.0;
  double THICKNESS = 0.0;              ///< deposited thickness of the current layer, Å
  std::array<double, 6> THICK_HIST{};  ///< thickness of the last five frames, slots 1..5
  double RATE = 0.0;                   ///< deposition rate, Å/s
  /// Steady-clock time (Clock::steadyMs) of the frame each THICK_HIST slot came from.
  std::array<std::int64_t, 6> thickHistMs{};
  /// FREQ of the frame each THICK_HIST slot came from, so that the slots can
  /// be taken again when a factor of the running layer changes.
  std::array<double, 6> thickHistHz{};
  /// Steady-clock time of the last decoded frame; none before the first.
  std::optional<std::int64_t> lastFrameMs;
  /// THICKNESS of the run's frames over the last seconds with their
  /// steady-clock times, oldest first: the mean rate of the time to go.
  std::deque<TimedThickness> recentThickness;
  /// A run was started before any frame had come: FREQ_REF is taken from
  /// the first frame of the run.
  bool referencePending = false;
  float KCAL = 0.0F;  ///< calibration coefficient, kept in the settings file

  // Run.
  std::int16_t RUNNING = 0;    ///< 1 while thickness accumulates
  Flag MEASHUREMENT = kFalse;  ///< a run is in progress for the editor
  std::int32_t TAKT_GO = 0;    ///< samples in the run log

  // Run clock (date-times as days) and run log.
  double T_START = 0.0;
  double T_ACCUM = 0.0;
  double T_ELAPSED = 0.0;
  double T_NOW = 0.0;
  double T_LAST = 0.0;
  std::array<std::int32_t, kMaxSamples + 1> THICK_LOG{};  ///< whole Å per sample
  std::array<float, kMaxSamples + 1> RATE_LOG{};          ///< Å/s per sample

  // Plot scales.
  std::int16_t SCALE_THICK = 0;
  std::int16_t SCALE_RATE = 0;
  std::int16_t SCALE_TIME = 0;
  std::int16_t SCALE_TIME1 = 0;
  float RATE_SCALE = 0.0F;  ///< rate shown at the rate plot's red line, Å/s

  // Serial link.
  std::int16_t PORT_NO = 0;              ///< 1..9
  std::array<std::uint8_t, 2> CMDBUF{};  ///< the request sent by every poll

  // Material library arrays (shared, filled by the library window).
  std::array<float, kLibDensitySlots + 1> LIB_DENSITY{};
  std::array<float, kLibZfactorSlots + 1> LIB_ZFACTOR{};

  /// Where the layer program came from (files, new project).
  ProgramSource programSource;

  // View state of the layer table and the calibration box.
  std::int16_t LASTPAGE = 0;  ///< last page index as the last refresh computed it
  std::int16_t SELROW = 0;    ///< selected table row 1..8
  bool COEFEDIT = false;      ///< the KCAL box text changed since it took the focus

  /// The current layer's record.
  LayerRecord& current() { return program.layer(program.CUR_LAYER); }
  const LayerRecord& current() const { return program.layer(program.CUR_LAYER); }
};

/// Resets the per-layer values of every slot 1..200: THRESHOLD 0, DENSITY 1,
/// ZFACTOR 1, THICK 0. Material names, geometric factors, started flags and
/// the counts are left as they are.
void INIT_LAYERS(ProgramState& s);

/// Clears the started mark and the reached thickness of every slot 0..200:
/// every layer starts from zero at its next run (a new project, a load of
/// another program).
void clearStartedMarks(LayerProgram& program);

/// The empty program of start-up and of a new project: NLAYER and
/// LAYER_COUNT 0, STATUS_BYTE 0, SELROW 1, CUR_LAYER 1. The layer slots are
/// left as they are.
void emptyProgram(ProgramState& s);

/// The plot scales of start-up and of a new project: SCALE_RATE, SCALE_THICK
/// and SCALE_TIME 1, RATE_SCALE 5.
void initialScales(ProgramState& s);

}  // namespace vzr
