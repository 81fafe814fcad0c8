#include "app/main_window.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "app/settings_file.h"
#include "app/startup.h"
#include "base/application_title.h"
#include "editor/current_layer.h"
#include "editor/layer_editing.h"
#include "editor/layer_selection.h"
#include "editor/new_project.h"
#include "editor/table_view.h"
#include "files/layer_program_file.h"
#include "link/polling.h"
#include "link/port_opening.h"
#include "link/receive_path.h"
#include "link/supervision.h"
#include "resume/run_resume.h"
#include "run/run_control.h"
#include "run/run_tick.h"

namespace vzr {
namespace {

// How long the offer at start-up waits for the crash recovery of the run log.
constexpr std::chrono::milliseconds kRecoveryWait{2000};

// What the writers' threads met and the window has not told yet, told as the
// program ends: a notice would go with the window, so the operator's exit
// tells it in a box; an exit by signal waits on nobody and tells it on
// standard error.
class ExitTelling : public Dialogs {
 public:
  ExitTelling(Dialogs& dialogs, ExitRequest by) : dialogs_(dialogs), by_(by) {}
  void message(std::string_view text, std::string_view title) override {
    if (by_ == ExitRequest::Operator) {
      dialogs_.message(text, title);
    } else {
      std::fprintf(stderr, "vzr: %.*s: %.*s\n", int(title.size()), title.data(), int(text.size()),
                   text.data());
    }
  }
  bool question(std::string_view text, std::string_view title) override {
    return by_ == ExitRequest::Operator && dialogs_.question(text, title);
  }
  void notice(std::string_view text, std::string_view title) override { message(text, title); }
  bool showing() const override { return dialogs_.showing(); }

 private:
  Dialogs& dialogs_;
  const ExitRequest by_;
};

}  // namespace

MainWindow::MainWindow(ProgramState& state, MainServices services)
    : controls_(initialMainControls()), ctx_{state, controls_, services, {}} {
  TimerFactory& f = services.timerFactory;
  MainTimers& t = ctx_.timers;
  t.Timer1 = f.create([this] { onWatchdogTimer(ctx_); });
  t.Timer1->setInterval(kWatchdogMs);
  t.Timer2 = f.create([this] { onBlinkTimer(ctx_); });
  t.Timer2->setInterval(kBlinkMs);
  t.Timer5 = f.create([this] { runTick(ctx_); });
  t.Timer5->setInterval(kRunTickMs);
  t.Timer11 = f.create([this] { poll(ctx_); });
  t.Timer11->setInterval(kPollMs);
  t.Timer12 = f.create([this] { onNoResponseTimer(ctx_); });
  t.Timer12->setInterval(kNoResponseMs);
  services.link.setNotify([this](SerialEvent event) {
    onSerialEvent(ctx_, event);
    onLinkStatus(ctx_, event);
  });
  crystal_ = std::make_unique<CrystalLife>(controls_.labfreq, CrystalLifeSettings{});
  observe(crystal_.get(), crystal_.get());
  endpointTips_ = std::make_unique<EndpointTooltips>(controls_.Text16, controls_.Text17);
  observe(endpointTips_.get(), endpointTips_.get());
}

MainWindow::~MainWindow() {
  // The observers go before the context that points at them.
  ctx_.frameObservers.clear();
  // Members are destroyed after this body, so the listed observers still exist here and later
  // destructors leave no dangling entry.
  ctx_.runObservers.clear();
  ctx_.alertObservers.clear();
  ctx_.linkObservers.clear();
  ctx_.silenceObservers.clear();
}

// Null means the object does not listen to that kind of event. Duplicates are not checked: a
// second call with the same object lists it twice.
void MainWindow::observe(FrameObserver* frames, RunObserver* runs) {
  if (frames != nullptr) ctx_.frameObservers.push_back(frames);
  if (runs != nullptr) ctx_.runObservers.push_back(runs);
}

void MainWindow::forget(FrameObserver* frames, RunObserver* runs) {
  std::erase(ctx_.frameObservers, frames);
  std::erase(ctx_.runObservers, runs);
}

void MainWindow::setUpExtras(const ExtrasSettings& commandLine) {
  const std::string dataDir = ctx_.svc.files.dataDir();
  ExtrasFile file = readExtrasFile(dataDir);
  std::vector<std::string> problems = std::move(file.problems);
  const Extras extras = resolveExtras(file.settings, commandLine, problems);

  forget(crystal_.get(), crystal_.get());
  const CrystalHistoryRead history = readCrystalHistory(dataDir);
  crystal_.reset();
  crystalFile_ = std::make_unique<CrystalHistoryFile>(crystalHistoryPath(dataDir), ctx_.svc.dialogs,
                                                      ctx_.svc.poster);
  // A damaged file is replaced at once, so that it is told at this start only.
  if (history.problem) crystalFile_->save(history.history);
  crystal_ = std::make_unique<CrystalLife>(controls_.labfreq, extras.crystal, history.history,
                                           crystalFile_.get());
  observe(crystal_.get(), crystal_.get());
  std::optional<std::string> stateProblem;
  if (!runState_) {
    RunStateRead last = readRunState(dataDir);
    runState_ = std::make_unique<RunStateKeeper>(runStatePath(dataDir), ctx_.s, ctx_.svc.dialogs,
                                                 ctx_.svc.poster);
    observe(runState_.get(), runState_.get());
    lastRunState_ = std::move(last.state);
    if (last.problem) {
      // Replaced at once by the empty program, so that it is told at this start only.
      runState_->save();
      stateProblem = runStateProblemText(*last.problem);
    }
  }
  if (!extras.runLogDir.empty() && !runLog_) {
    runLog_ = std::make_unique<RunLogWriter>(extras.runLogDir, ctx_.svc.clock, ctx_.svc.dialogs,
                                             ctx_.svc.poster);
    observe(nullptr, runLog_.get());
    runSummary_ = std::make_unique<RunSummary>(extras.runLogDir, *runLog_, ctx_.s, ctx_.svc.clock,
                                               ctx_.svc.dialogs, extras.crystal, ctx_.svc.snapshots,
                                               ctx_.svc.poster);
    observe(nullptr, runSummary_.get());
    ctx_.alertObservers.push_back(runSummary_.get());
    ctx_.linkObservers.push_back(runSummary_.get());
  }
  if (extras.mqtt && !live_) {
#ifdef VZR_NO_MQTT
    problems.push_back(std::string(kNoMqttProblem));
#else
    if (auto publisher = startMqttPublisher(*extras.mqtt, ctx_.svc.clock, ctx_.svc.dialogs);
        !publisher) {
      problems.push_back(publisher.failure().message);
    } else {
      publisher_ = publisher->get();
      live_ = std::move(publisher).value();
      observe(live_.get(), publisher_);
      ctx_.alertObservers.push_back(publisher_);
      // Trouble with the broker is told with the next frame, or while the
      // monitor is silent.
      ctx_.silenceObservers.push_back(publisher_);
    }
#endif
  }
  if (extras.alertPercent && !alert_) {
    alert_ = std::make_unique<ThresholdAlert>(*extras.alertPercent, controls_.Text17, ctx_.svc.bell,
                                              ctx_.svc.clock, ctx_.alertObservers);
    observe(alert_.get(), alert_.get());
  }
  if (extras.modbus && !modbus_) {
#ifdef VZR_NO_MODBUS
    problems.push_back(std::string(kNoModbusProblem));
#else
    const CrystalLifeSettings crystal = extras.crystal;
    ModbusSources sources{[crystal](double hz) { return crystalLifePercent(hz, crystal); },
                          [&s = ctx_.s] { return s.TAKT_GO >= kMaxSamples; }};
    if (auto server = ModbusServer::start(*extras.modbus, std::move(sources)); !server) {
      problems.push_back(server.failure().message);
    } else {
      modbusServer_ = server->get();
      modbus_ = std::move(server).value();
      ctx_.frameObservers.push_back(modbusServer_);
      ctx_.linkObservers.push_back(modbusServer_);
      ctx_.silenceObservers.push_back(modbusServer_);
      ctx_.runObservers.push_back(modbusServer_);
    }
#endif
  }
  if (!problems.empty())
    extrasProblems_.push_back(extrasProblemsText(extrasPath(dataDir), problems));
  if (history.problem) extrasProblems_.push_back(crystalHistoryProblemText(*history.problem));
  if (stateProblem) extrasProblems_.push_back(*stateProblem);
}

void MainWindow::tellExtrasProblems() {
  // The list is emptied before the first box opens, so a call made while a box is waiting finds
  // nothing to repeat.
  for (const std::string& text : std::exchange(extrasProblems_, {}))
    ctx_.svc.dialogs.message(text, kApplicationTitle);
}

void MainWindow::offerResume() {
  if (!runState_ || resumeOffered_) return;
  if (const std::optional<RunState> last = std::exchange(lastRunState_, std::nullopt)) {
    std::vector<RecoveredRun> recovered;
    if (runLog_ && runSummary_) {
      // The recovery is the first task on the run log writer's thread.
      (void)runLog_->flushFor(kRecoveryWait);
      recovered = runSummary_->recoveredRuns();
    }
    if (const std::optional<ResumeOffer> offer = resumeOffer(*last, recovered)) {
      const bool yes = ctx_.svc.dialogs.question(resumeOfferText(*offer), kResumeTitle);
      // The material of a run without a stop is on the crystal whatever the
      // answer. Added after it, next to the new state's write: a program
      // ended while the question stands adds nothing, and the next start asks again.
      crystal_->addCutRunDeposit(offer->cutDepositA);
      if (yes) restoreRunState(ctx_, offer->state);
    }
  }
  resumeOffered_ = true;
  runState_->save();
}

void MainWindow::startUp() {
  runStartUp(ctx_);
  ctx_.timers.Timer1->start();
  ctx_.timers.Timer12->start();
  ctx_.timers.Timer11->start();
  // The first request goes out now rather than one interval later: the
  // operator sees the crystal's frequency as soon as the window stands, and
  // the polls that follow keep the timer's cadence.
  if (ctx_.svc.link.isOpen()) poll(ctx_);
}

Status MainWindow::exit(ExitRequest by) {
  if (exited_) return {};
  exited_ = true;
  // A value still being typed is taken; one the program cannot take is
  // dropped without a box, as nobody may be there to answer it.
  commitTyping(ctx_, OnRefusal::KeepSilent);
  // A run still going is ended first, so that its records close as at a stop.
  stopRun(ctx_, by == ExitRequest::Operator ? StopReason::Exit : StopReason::Signal);
  // A signal ends the process without destructors: the stop's history and
  // the state as the program ends are written first. A signal under the
  // offer's question leaves the last program's state for the next start.
  if (runState_ && resumeOffered_) runState_->save();
  if (crystalFile_) crystalFile_->settle();
  if (runState_) runState_->settle();
  ExitTelling telling(ctx_.svc.dialogs, by);
  if (runLog_) runLog_->tellFailure(telling);
  if (runSummary_) runSummary_->tellFailure(telling);
  if (crystalFile_) crystalFile_->tellFailure(telling);
  if (runState_) runState_->tellFailure(telling);
  Status st = runExit(ctx_);
  // The exit goes on whatever happens, but the operator is told that the
  // coefficient was not kept rather than finding the old one next time.
  if (!st && by == ExitRequest::Operator)
    ctx_.svc.dialogs.message(st.failure().message, kApplicationTitle);
  return st;
}

void MainWindow::portChosen(std::string_view text) {
  commitTyping(ctx_);
  // The run's port is held: another one opened now would freeze the run's
  // values, or feed it the numbers of whatever device answers there.
  if (refusedDuringRun(ctx_)) return;
  vzr::portChosen(ctx_, text);
}

void MainWindow::rateScalePressed(MouseButton button) {
  commitTyping(ctx_);
  vzr::rateScalePressed(ctx_, button);
}

void MainWindow::scrollChanged(int value) {
  commitTyping(ctx_);
  vzr::scrollChanged(ctx_, value);
}

void MainWindow::runButtonClicked() {
  // A run does not start with a value the operator typed and the program
  // refused; a stop goes on whatever was typed.
  if (!commitTyping(ctx_) && ctx_.s.RUNNING == 0) return;
  toggleRun(ctx_);
}

void MainWindow::rowLabelPressed(int row, MouseButton button) {
  commitTyping(ctx_);
  vzr::rowLabelPressed(ctx_, row, button);
}

void MainWindow::newProject() {
  commitTyping(ctx_);
  vzr::newProject(ctx_);
}

void MainWindow::layerMenuChosen(LayerMenuItem item) {
  commitTyping(ctx_);
  vzr::layerMenuChosen(ctx_, item);
}

std::size_t MainWindow::cellEdited(CellColumn column, int row, std::string_view text,
                                   std::size_t caret) {
  return vzr::cellEdited(ctx_, column, row, text, caret);
}

void MainWindow::cellLeft(CellColumn column, int row) {
  vzr::cellLeft(ctx_, column, row);
}

void MainWindow::cellEscaped(CellColumn column, int row) {
  vzr::cellEscaped(ctx_, column, row);
}

void MainWindow::kcalEdited(std::string_view text) {
  vzr::kcalEdited(ctx_, text);
}

void MainWindow::kcalFocusReceived() {
  vzr::kcalFocusReceived(ctx_);
}

void MainWindow::kcalLeft() {
  vzr::kcalLeft(ctx_);
}

void MainWindow::kcalEscaped() {
  vzr::kcalEscaped(ctx_);
}

void MainWindow::loadProgram() {
  commitTyping(ctx_);
  vzr::loadProgram(ctx_);
}

void MainWindow::saveProgram() {
  // The file is to hold what the operator typed: not the value before it.
  if (!commitTyping(ctx_)) return;
  vzr::saveProgram(ctx_);
}

void MainWindow::importDesign() {
  commitTyping(ctx_);
  vzr::importDesign(ctx_, design_);
}

bool MainWindow::insertLayer() {
  commitTyping(ctx_);
  return insert_layer(ctx_);
}

void MainWindow::showTab() {
  SHOWTAB(ctx_);
}

void MainWindow::showCurrentLayer() {
  vzr::showCurrentLayer(ctx_);
}

}  // namespace vzr
