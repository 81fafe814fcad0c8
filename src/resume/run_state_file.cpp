/*
 * Reads the run state at start-up and keeps its file current while the program works. The keeper
 * turns run events into saves: each save makes the whole text on the calling thread and hands it
 * to the writer, whose failures come back through the relay or at the next event.
 */
#include "resume/run_state_file.h"

#include <utility>

#include "io/file_io.h"

namespace vzr {

std::string runStatePath(const std::string& dataDir) {
  return joinPath(dataDir, kRunStateFileName);
}

RunStateRead readRunState(const std::string& dataDir) {
  const std::string path = runStatePath(dataDir);
  const auto bytes = readFileIfPresent(path);
  if (!bytes) return {std::nullopt, bytes.failure().message};
  if (!*bytes) return {};
  auto state = parseRunState(**bytes);
  if (!state) return {std::nullopt, path + ": " + state.failure().message};
  return {std::move(state).value(), std::nullopt};
}

std::string runStateProblemText(const std::string& problem) {
  return "Состояние программы слоёв не прочитано: " + problem +
         ".\nПродолжить работу, прерванную при прошлом запуске, нельзя; программа начинает с "
         "пустой программы слоёв.";
}

RunStateKeeper::RunStateKeeper(std::string path, const ProgramState& state, Dialogs& dialogs,
                               UiPoster* poster)
    : state_(state),
      dialogs_(dialogs),
      relay_(poster, [this] { tellFailure(); }),
      writer_(std::move(path), relay_.wake()) {}

void RunStateKeeper::runStarted(const RunStartReport& start) {
  tellFailure();
  // Set before save(), so that the text written at the start already names the run.
  run_ = CutRun{start.wallDays, start.thicknessA};
  savedAtSeconds_ = start.elapsedSeconds;
  save();
}

void RunStateKeeper::secondTaken(const RunSampleReport& sample) {
  tellFailure();
  // With the last write at 20 s, the samples up to 29 s return here and the one at 30 s writes.
  if (!run_ || sample.elapsedSeconds - savedAtSeconds_ < kRunStateEverySeconds) return;
  savedAtSeconds_ = sample.elapsedSeconds;
  save();
}

void RunStateKeeper::runStopped(const RunStopReport&) {
  tellFailure();
  // Cleared before save(): the file then says no run, and the layer's thickness comes from its own
  // record instead of the live reading.
  run_.reset();
  save();
}

void RunStateKeeper::save() {
  writer_.save(runStateText(runStateOf(state_, run_)));
}

void RunStateKeeper::tellFailure(Dialogs& to) {
  const std::optional<std::string> why = writer_.takeUntold();
  if (!why) return;
  to.notice(std::string(kRunStateFailedText) + *why + std::string(kRunStateFailedEnd),
            kRunStateFailedTitle);
}

void RunStateKeeper::flush() {
  writer_.wait();
  tellFailure();
}

}  // namespace vzr
