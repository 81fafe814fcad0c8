#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/crash_recovery.h"
#include "resume/run_state_format.h"

namespace vzr {

struct MainContext;

/// Title of the question at start-up whether to take the layer program up again.
inline constexpr std::string_view kResumeTitle = "ПРОДОЛЖИТЬ ПРОГРАММУ СЛОЁВ?";

/// What the question at start-up offers.
struct ResumeOffer {
  /// The state to put back: that of the last end, no run going, the
  /// interrupted layer's reachedA the thickness it goes on from.
  RunState state;
  /// A run was cut short: the program ended without its stop (a crash, a
  /// kill, a power cut).
  bool cut = false;
  /// The cut run's thickness is the run log's last whole line rather than
  /// the last state written.
  bool fromRunLog = false;
  /// What the cut run deposited on the crystal (its thickness at the end
  /// less that at its start, not below 0), Å; 0 without a cut run.
  double cutDepositA = 0.0;
};

/// The offer for the state `last` that the previous program left, when a
/// layer of it was started; none otherwise. A cut run goes on from the
/// thickness of the last whole line of its run log where crash recovery
/// summarised it at this start (`recovered`, matched by the run log's file
/// name: its start, layer and material), else from the thickness `last`
/// holds for it.
std::optional<ResumeOffer> resumeOffer(const RunState& last,
                                       const std::vector<RecoveredRun>& recovered);

/// The question's text: how the last program ended with the current layer
/// (cut during its run, stopped, or not started), its material, the
/// thickness it reached against its threshold, the program's file and how
/// many of its layers were started, and what each answer does.
std::string resumeOfferText(const ResumeOffer& offer);

/// Puts `state` back: the layers with their marks and thicknesses, the
/// counts, the program's source (so that a later Load of the same file keeps
/// the marks) and the title as after a Load of it, the density tooltips as a
/// Load sets them; then the current layer's page is shown and the layer is
/// selected as a left click on its number selects it. No run is started.
void restoreRunState(MainContext& ctx, const RunState& state);

}  // namespace vzr
