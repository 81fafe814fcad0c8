#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/extras_settings.h"
#include "crystal/crystal_life.h"
#include "editor/field_input.h"
#include "endpoint/endpoint_tooltips.h"
#include "endpoint/threshold_alert.h"
#include "files/design_import.h"
#include "plant/modbus_server.h"
#include "plant/mqtt_publisher.h"
#include "plots/rate_scale.h"
#include "records/run_summary.h"
#include "resume/run_state_file.h"
#include "runlog/run_log_writer.h"
#include "window/main_context.h"
#include "window/window_calls.h"

namespace vzr {

/// Who asks for the exit.
enum class ExitRequest {
  Operator,  ///< the menu's "Выйти" or closing the window: a person is there
  Signal,    ///< a logout, a shutdown, Ctrl+C: nobody may be there to answer a box
};

/// The main window's behaviour: owns its controls and timers, shares the
/// program state with the library window, and routes every event to the
/// handler of its feature. The Qt layer calls these entry points and draws
/// controls() afterwards.
class MainWindow : public MainWindowCalls {
 public:
  /// Creates the window with its initial controls and its timers (not yet
  /// running) and takes the serial link's notification.
  MainWindow(ProgramState& state, MainServices services);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  /// Start-up: resets the program, opens port 1, shows the empty table and
  /// plots, reads KCAL, and then starts the timers, so that no timer acts on
  /// a half-built window (a modal box during start-up runs the event loop).
  /// With the port open, the first request is sent at once. Runs once.
  void startUp();
  /// Every entry point for a command (not typing itself) first takes a
  /// value still being typed into a cell or Text10 (commitTyping); Save and
  /// a run's start do nothing more when it is refused.
  ///
  /// The exit sequence, once: takes a value still being typed (one that
  /// cannot be taken is dropped without a box, so an emptied K box keeps
  /// the K there was), ends a run still going (the run observers are told
  /// the exit or the signal as its reason), then writes KCAL back. When the
  /// coefficient cannot be kept, the operator is told in a box; for a signal the failure is only
  /// returned, for the caller to report where nobody has to answer it. The
  /// caller then ends the process. A second call does nothing.
  Status exit(ExitRequest by = ExitRequest::Operator);

  /// An entry of the port selector picked: refused during a run (the
  /// selector keeps showing the open port), else the port is opened.
  void portChosen(std::string_view text);
  void rateScalePressed(MouseButton button);
  void scrollChanged(int value);
  /// The run button Command1 was clicked: starts or stops the run.
  void runButtonClicked();
  /// Menu items of "Файл": Load, Save and INPORT.
  void loadProgram();
  void saveProgram();
  void importDesign();

  // The layer table and the layer menu.
  /// A press of `button` on the row-number label of row 1..8 (the second
  /// press of a double click counts as a press too).
  void rowLabelPressed(int row, MouseButton button);
  /// "Новый проект" of the "Файл" menu.
  void newProject();
  /// An item of the "Слой" menu of the menu bar.
  void layerMenuChosen(LayerMenuItem item);
  /// The operator changed a cell's text; returns the caret's byte offset in
  /// the cell's text as it now stands.
  std::size_t cellEdited(CellColumn column, int row, std::string_view text, std::size_t caret);
  /// The operator moved the focus out of a cell, or pressed Enter in it.
  void cellLeft(CellColumn column, int row);
  /// Escape in a cell.
  void cellEscaped(CellColumn column, int row);
  /// Text10: the operator changed its text, it received the focus, it lost
  /// it (or Enter), Escape.
  void kcalEdited(std::string_view text);
  void kcalFocusReceived();
  void kcalLeft();
  void kcalEscaped();

  // The calls of the material library window.
  bool insertLayer() override;
  void showTab() override;
  void showCurrentLayer() override;

  /// The additions, before start-up: reads their settings file in the data
  /// folder, puts `commandLine` over it, and sets up the crystal life (with
  /// the crystal's history from the data folder), the run log files with the
  /// run summary, the live values, the threshold alert and the Modbus server
  /// as asked. What could not be taken is
  /// kept for tellExtrasProblems.
  void setUpExtras(const ExtrasSettings& commandLine);
  /// Tells the operator, in one box, what setUpExtras could not take; once,
  /// and nothing when all was taken. Called once the window is on screen.
  void tellExtrasProblems();
  /// Once the window is on screen (after tellExtrasProblems): when the run
  /// state that setUpExtras read has a layer started, asks in one question
  /// whether to take the program up again (resumeOffer, resumeOfferText),
  /// after waiting (at most about two seconds) for the crash recovery of the
  /// run log, whose last whole line a cut run goes on from. A cut run's
  /// deposit is added to the crystal's history whatever the answer; "Да"
  /// restores the state (restoreRunState). Either way the file is then
  /// written anew with the program as it stands; until then the exit leaves
  /// it as it was. Once; nothing without setUpExtras.
  void offerResume();
  /// The run log files, when asked for.
  RunLogWriter* runLog() { return runLog_.get(); }
  /// The run summary, pictures and crash markers beside them, with the run log files.
  RunSummary* runSummary() { return runSummary_.get(); }
  /// The run-state file's keeper, once setUpExtras has run.
  RunStateKeeper* runState() { return runState_.get(); }
  /// The crystal life and its history.
  CrystalLife& crystal() { return *crystal_; }
  /// The live values, when asked for (never in a build without MQTT).
  MqttPublisher* liveValues() { return publisher_; }
  /// The threshold alert, when asked for.
  const ThresholdAlert* thresholdAlert() const { return alert_.get(); }
  /// The Modbus TCP server, when asked for (never in a build without it).
  ModbusServer* modbusServer() { return modbusServer_; }

  MainContext& context() { return ctx_; }
  const MainControls& controls() const { return controls_; }
  ProgramState& state() { return ctx_.s; }

 private:
  void observe(FrameObserver* frames, RunObserver* runs);
  void forget(FrameObserver* frames, RunObserver* runs);

  MainControls controls_;
  MainContext ctx_;
  DesignImportState design_;
  bool exited_ = false;
  // Before the crystal life that writes to it, so that it goes after it.
  std::unique_ptr<CrystalHistoryFile> crystalFile_;
  std::unique_ptr<CrystalLife> crystal_;
  std::unique_ptr<RunStateKeeper> runState_;
  // What the program found of the last one, for the offer.
  std::optional<RunState> lastRunState_;
  // The offer has been answered (or had nothing to offer): from then on the
  // file holds this program's state.
  bool resumeOffered_ = false;
  std::unique_ptr<EndpointTooltips> endpointTips_;
  std::unique_ptr<ThresholdAlert> alert_;
  std::unique_ptr<RunLogWriter> runLog_;
  // Goes before the writer whose thread writes its files.
  std::unique_ptr<RunSummary> runSummary_;
  // Owned through its base: a build without MQTT has no publisher to destroy.
  std::unique_ptr<FrameObserver> live_;
  MqttPublisher* publisher_ = nullptr;
  // Owned through its base, as the publisher is.
  std::unique_ptr<FrameObserver> modbus_;
  ModbusServer* modbusServer_ = nullptr;
  std::vector<std::string> extrasProblems_;
};

}  // namespace vzr
