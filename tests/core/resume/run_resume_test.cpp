// The offer at start-up to take the last layer program up again: what it
// offers and says, and the window it leaves when accepted or declined, after
// a crash with and without the run log, an exit and a damaged file.
#include "resume/run_resume.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "base/number_text.h"
#include "files/layer_program_file.h"
#include "resume/run_state_file.h"
#include "runlog/run_log_format.h"
#include "support/fakes.h"
#include "support/frames.h"

namespace vzr {
namespace {

// Three layers, the second cut during its run on 2026-01-01 at 12:00:00 UTC.
RunState cutState() {
  RunState s;
  s.source = {"/home/op/coat.vzr", std::string(64, 'a'), std::string(64, 'b')};
  s.NLAYER = s.LAYER_COUNT = 3;
  s.CUR_LAYER = 2;
  s.layers.resize(3);
  for (LayerRecord& l : s.layers) l.THRESHOLD = 500;
  s.layers[0].MATERIAL = "SiO2";
  s.layers[0].STARTED = kTrue;
  s.layers[0].reachedA = 500.2;
  s.layers[1].MATERIAL = "TiO2";
  s.layers[1].STARTED = kTrue;
  s.layers[1].reachedA = 150.0;  // the last state written in its run
  s.run = CutRun{46023.5, 100.0};
  return s;
}

TEST(ResumeOffer, ACutRunGoesOnFromTheLastWholeLineOfItsOwnRunLog) {
  const std::string name = "20260101T120000Z_layer002_TiO2.csv";
  ASSERT_EQ(runLogFileName(46023.5, 2, "TiO2"), name);
  struct Case {
    const char* what;
    std::vector<RecoveredRun> recovered;
    bool fromRunLog;
    double reachedA;
  } cases[] = {
      {"no run log", {}, false, 150.0},
      {"its log", {{name, 2, 163.4}}, true, 163.4},
      {"its log, a second name for the start",
       {{"20260101T120000Z_layer002_TiO2-2.csv", 2, 170.0}},
       true,
       170.0},
      {"another layer's", {{name, 3, 170.0}}, false, 150.0},
      {"a run started a second later",
       {{"20260101T120001Z_layer002_TiO2.csv", 2, 170.0}},
       false,
       150.0},
      {"a name that only begins alike",
       {{"20260101T120000Z_layer002_TiO2-2b.csv", 2, 170.0}},
       false,
       150.0},
      {"its log without a whole line", {{name, 2, std::nullopt}}, false, 150.0},
      {"its log among others",
       {{"x.csv", 1, 9.0}, {name, 2, 163.4}, {"y.csv", 2, 9.0}},
       true,
       163.4},
      {"the crystal warmed: below the start", {{name, 2, 99.0}}, true, 99.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto offer = resumeOffer(cutState(), c.recovered);
    ASSERT_TRUE(offer);
    EXPECT_TRUE(offer->cut);
    EXPECT_EQ(offer->fromRunLog, c.fromRunLog);
    EXPECT_EQ(offer->state.layers[1].reachedA, c.reachedA);
    EXPECT_EQ(offer->cutDepositA, std::max(0.0, c.reachedA - 100.0));
    EXPECT_FALSE(offer->state.run);  // what is put back has no run going
    EXPECT_EQ(offer->state.layers[0].reachedA, 500.2);
  }
}

TEST(ResumeOffer, OnlyAProgramWithALayerStartedIsOffered) {
  RunState stopped = cutState();
  stopped.run.reset();
  const auto offer = resumeOffer(stopped, {{"20260101T120000Z_layer002_TiO2.csv", 2, 163.4}});
  ASSERT_TRUE(offer);
  EXPECT_FALSE(offer->cut);
  EXPECT_EQ(offer->state.layers[1].reachedA, 150.0);
  EXPECT_EQ(offer->cutDepositA, 0.0);

  RunState none = stopped;
  for (LayerRecord& l : none.layers) l.STARTED = kFalse;
  EXPECT_FALSE(resumeOffer(none, {}));
  EXPECT_FALSE(resumeOffer(RunState{}, {}));
}

TEST(ResumeOfferText, SaysHowTheLastProgramEndedWithItsLayer) {
  const std::string question =
      "\n\nПродолжить эту программу? Вернутся таблица, отметки начатых слоёв и достигнутые "
      "толщины, текущим станет слой 2; измерение начнётся кнопкой «Поехали».\n«Нет» — начать, "
      "как обычно, с пустой программы слоёв.";
  ResumeOffer fromLog =
      *resumeOffer(cutState(), {{"20260101T120000Z_layer002_TiO2.csv", 2, 163.4}});
  EXPECT_EQ(resumeOfferText(fromLog),
            "Программа завершилась во время измерения, не остановив его: слой 2 («TiO2») достиг "
            "163.4 Å из 500 Å (по журналу измерений).\nПрограмма слоёв из файла "
            "«/home/op/coat.vzr»; начато слоёв: 2 из 3." +
                question);

  RunState noFile = cutState();
  noFile.source = {};
  noFile.layers[1].MATERIAL.clear();
  noFile.layers[1].THRESHOLD = 0;
  EXPECT_EQ(resumeOfferText(*resumeOffer(noFile, {})),
            "Программа завершилась во время измерения, не остановив его: слой 2 достиг 150.0 Å "
            "(по последней записи состояния, сделанной не раньше чем за 10 с до "
            "завершения).\nПрограмма слоёв набрана не из файла; начато слоёв: 2 из 3." +
                question);

  RunState stopped = cutState();
  stopped.run.reset();
  EXPECT_EQ(resumeOfferText(*resumeOffer(stopped, {})),
            "Слой 2 («TiO2») остановлен на толщине 150.0 Å из 500 Å.\nПрограмма слоёв из файла "
            "«/home/op/coat.vzr»; начато слоёв: 2 из 3." +
                question);

  RunState notStarted = stopped;
  notStarted.layers[1].STARTED = kFalse;
  EXPECT_EQ(resumeOfferText(*resumeOffer(notStarted, {})),
            "Текущий слой 2 («TiO2») ещё не начат.\nПрограмма слоёв из файла "
            "«/home/op/coat.vzr»; начато слоёв: 1 из 3." +
                question);
}

// The program started again and again on one data folder, as Application
// starts it (the offer once the window stands). Density 1 and K 1: above
// 6 MHz one hertz of fall is one ångström.
struct Restarts : ::testing::Test {
  test::TempDir dir;
  std::optional<std::string> logs;  // the run log folder, when on
  std::unique_ptr<test::FakePlatform> p;
  std::unique_ptr<MainWindow> w;
  double hz = 7000000.0;
  /// Runs while the next start's question (or a box) stands.
  std::function<void()> whileAsked;

  // A start; the offer, if one comes, answered `answer` (no when not given).
  void start(std::optional<bool> answer = std::nullopt) {
    w.reset();
    p = std::make_unique<test::FakePlatform>(dir.path());
    if (answer) p->dialogs.answers.push_back(*answer);
    p->dialogs.onMessage = std::exchange(whileAsked, {});
    w = std::make_unique<MainWindow>(p->state, p->services());
    ExtrasSettings extras;
    extras.runLogDir = logs;
    w->setUpExtras(extras);
    w->startUp();
    p->state.KCAL = 1.0F;
    w->tellExtrasProblems();
    w->offerResume();
  }
  // The end of a program that nobody stopped: what it handed to its files
  // is on the disk, nothing more is told.
  void crash() {
    if (w->runLog()) w->runLog()->flush();
    w->runState()->flush();
    w.reset();
  }
  ProgramState& s() { return p->state; }
  std::string programPath() const { return dir.file("coat.vzr"); }
  // Twelve layers loaded from their file as the operator loads them.
  void load() {
    LayerProgram prog;
    prog.NLAYER = 12;
    for (int k = 1; k <= 12; ++k) {
      LayerRecord& l = prog.layer(k);
      l.THICK = static_cast<std::int16_t>(k);
      l.THRESHOLD = static_cast<std::int16_t>(400 + 10 * k);
      l.DENSITY = 1.0F;
      l.ZFACTOR = 0.5F;
      l.KGF = 100.0F;
      // A layer program file keeps a double quote as an apostrophe.
      l.MATERIAL = k == 4 ? "Ta2O5, 'B'" : "M" + std::to_string(k);
    }
    test::writeFile(programPath(), layerProgramBytes(prog));
    p->fileDialogs.answers.push_back(programPath());
    w->loadProgram();
    ASSERT_EQ(s().program.LAYER_COUNT, 12);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      p->time.advance(100);
      p->link.receive(test::frameAt(hz));
      hz -= 1.0;
    }
  }
  void select(int layer) {
    w->scrollChanged((layer - 1) / kRowsPerPage);
    w->rowLabelPressed((layer - 1) % kRowsPerPage + 1, MouseButton::Left);
  }
  // A run of `layer` over `n` frames, left going.
  void run(int layer, int n) {
    select(layer);
    frames(2);
    w->runButtonClicked();
    ASSERT_EQ(s().RUNNING, 1);
    frames(n);
  }
  RunState fileState() {
    w->runState()->flush();
    auto st = parseRunState(test::readFile(runStatePath(dir.path())));
    EXPECT_TRUE(st.ok()) << st.failure().message;
    return st.ok() ? *st : RunState{};
  }
};

TEST_F(Restarts, AcceptedAfterACrashTheProgramIsBackAndTheLayerGoesOnFromItsLastState) {
  start();
  load();
  run(1, 300);
  w->runButtonClicked();
  const double first = s().program.layer(1).reachedA;
  ASSERT_NEAR(first, 300.0, 1.0);
  run(4, 250);  // written at 10 and 20 s of run time, then killed
  const double cutA = fileState().layers[3].reachedA;
  ASSERT_LT(cutA, s().THICKNESS - 20.0);
  const ProgramSource source = s().programSource;
  const LayerProgram before = s().program;
  crash();

  start(true);
  ASSERT_EQ(p->dialogs.questions.size(), 1U);
  EXPECT_EQ(p->dialogs.questions[0].title, kResumeTitle);
  EXPECT_TRUE(p->dialogs.questions[0].text.starts_with(
      "Программа завершилась во время измерения, не остановив его: слой 4 («Ta2O5, 'B'») достиг " +
      patternText(cutA, 1, 1) + " Å из 440 Å (по последней записи состояния"))
      << p->dialogs.questions[0].text;
  EXPECT_NE(
      p->dialogs.questions[0].text.find("из файла «" + programPath() + "»; начато слоёв: 2 из 12."),
      std::string::npos);
  EXPECT_TRUE(p->dialogs.boxes.empty());

  // The table with its marks and thicknesses, the source and the title.
  const LayerProgram& now = s().program;
  EXPECT_EQ(now.NLAYER, 12);
  EXPECT_EQ(now.LAYER_COUNT, 12);
  for (int k = 1; k <= 12; ++k) {
    SCOPED_TRACE(k);
    const LayerRecord& a = now.layer(k);
    const LayerRecord& b = before.layer(k);
    EXPECT_EQ(a.MATERIAL, b.MATERIAL);
    EXPECT_EQ(a.THICK, b.THICK);
    EXPECT_EQ(a.THRESHOLD, b.THRESHOLD);
    EXPECT_EQ(a.DENSITY, b.DENSITY);
    EXPECT_EQ(a.ZFACTOR, b.ZFACTOR);
    EXPECT_EQ(a.KGF, b.KGF);
    EXPECT_EQ(a.STARTED, k == 1 || k == 4 ? kTrue : kFalse);
  }
  EXPECT_EQ(now.layer(1).reachedA, first);
  EXPECT_EQ(now.layer(4).reachedA, cutA);
  EXPECT_EQ(s().programSource.path, source.path);
  EXPECT_EQ(s().programSource.fileSha256, source.fileSha256);
  EXPECT_EQ(s().programSource.programSha256, source.programSha256);
  EXPECT_FALSE(programChangedSinceSource(s()));
  const MainControls& c = w->controls();
  EXPECT_EQ(c.title, std::string(kLoadedTitlePrefix) + programPath());
  EXPECT_EQ(c.tabp[4].tooltip, "Ta2O5, 'B'");
  // Layer 4 current, chosen as a left click chooses it; nothing running.
  EXPECT_EQ(now.CUR_LAYER, 4);
  EXPECT_EQ(s().SELROW, 4);
  EXPECT_TRUE(c.Labeln[4].border);
  EXPECT_EQ(c.Text14.text, "440");
  EXPECT_TRUE(c.Text18.visible);
  EXPECT_EQ(c.Text18.text, "Ta2O5, 'B'");
  EXPECT_EQ(c.tabthick[1].background, colours::kStartedCell);
  EXPECT_EQ(c.tabthick[4].background, colours::kStartedCell);
  EXPECT_EQ(c.tabthick[2].background, colours::kWhite);
  EXPECT_EQ(s().RUNNING, 0);
  EXPECT_EQ(c.Command1.text, "Поехали");
  // The killed run's deposit is on the crystal; its layer counted once, at its start.
  EXPECT_EQ(w->crystal().history().layers, 2);
  EXPECT_NEAR(w->crystal().history().depositedA, first + cutA, 1e-9);
  // The file is the state put back, no run going.
  const RunState kept = fileState();
  EXPECT_FALSE(kept.run);
  EXPECT_EQ(kept.layers[3].reachedA, cutA);

  // "Поехали" goes on from there: counted once more on the crystal, never twice.
  frames(2);
  w->runButtonClicked();
  EXPECT_EQ(s().THICKNESS, cutA);
  frames(10);
  EXPECT_NEAR(s().THICKNESS, cutA + 10.0, 0.5);
  w->runButtonClicked();
  EXPECT_EQ(w->crystal().history().layers, 2);
  EXPECT_NEAR(w->crystal().history().depositedA, first + s().THICKNESS, 1e-9);
}

TEST_F(Restarts, DeclinedTheProgramStartsEmptyAndTheFileSaysSo) {
  start();
  load();
  run(2, 150);
  const double cutA = fileState().layers[1].reachedA;
  crash();

  start(false);
  ASSERT_EQ(p->dialogs.questions.size(), 1U);
  EXPECT_EQ(s().program.LAYER_COUNT, 0);
  EXPECT_EQ(s().program.NLAYER, 0);
  EXPECT_EQ(s().program.layer(2).STARTED, kFalse);
  EXPECT_EQ(w->controls().title, "VZR-50");
  EXPECT_TRUE(s().programSource.path.empty());
  EXPECT_EQ(w->controls().Labeln[1].text, "0");
  // What the run deposited is on the crystal whatever the answer.
  EXPECT_NEAR(w->crystal().history().depositedA, cutA, 1e-9);
  const RunState kept = fileState();
  EXPECT_TRUE(kept.layers.empty());
  EXPECT_FALSE(kept.run);

  start(true);  // nothing left to offer
  EXPECT_TRUE(p->dialogs.questions.empty());
  EXPECT_EQ(s().program.LAYER_COUNT, 0);
  EXPECT_NEAR(w->crystal().history().depositedA, cutA, 1e-9);
}

TEST_F(Restarts, WithTheRunLogACutRunGoesOnFromItsLastWholeLine) {
  logs = dir.file("logs");
  start();
  load();
  run(4, 250);
  const RunState last = fileState();
  crash();
  // The run's own file, its last line as the crash left it.
  std::string csv;
  for (const std::string& name : test::namesIn(*logs))
    if (name.ends_with(".csv") && name != "runs.csv") csv = name;
  ASSERT_FALSE(csv.empty());
  const std::string log = test::readFile(*logs + "/" + csv);
  const std::size_t lastLine = log.rfind('\n', log.size() - 2) + 1;
  const auto fields = csvFields(log.substr(lastLine, log.size() - lastLine - 2));
  ASSERT_TRUE(fields && fields->size() >= 6);
  const double logged = std::stod((*fields)[5]);
  ASSERT_GT(logged, last.layers[3].reachedA + 2.0);

  start(true);
  ASSERT_EQ(p->dialogs.questions.size(), 1U);
  EXPECT_NE(p->dialogs.questions[0].text.find("достиг " + (*fields)[5] +
                                              " Å из 440 Å (по журналу измерений)."),
            std::string::npos)
      << p->dialogs.questions[0].text;
  EXPECT_EQ(s().program.layer(4).reachedA, logged);
  EXPECT_EQ(w->runSummary()->stats().runsRecovered, 1U);
  EXPECT_NEAR(w->crystal().history().depositedA, logged, 1e-9);
  frames(2);
  w->runButtonClicked();
  EXPECT_EQ(s().THICKNESS, logged);
}

TEST_F(Restarts, AfterAnExitTheStoppedLayerIsOffered) {
  start();
  load();
  run(11, 40);  // on the table's second page
  ASSERT_TRUE(w->exit(ExitRequest::Operator).ok());
  const double reached = s().program.layer(11).reachedA;

  start(true);
  ASSERT_EQ(p->dialogs.questions.size(), 1U);
  EXPECT_TRUE(p->dialogs.questions[0].text.starts_with("Слой 11 («M11») остановлен на толщине " +
                                                       patternText(reached, 1, 1) + " Å из 510 Å."))
      << p->dialogs.questions[0].text;
  EXPECT_EQ(s().program.layer(11).reachedA, reached);
  EXPECT_EQ(s().program.CUR_LAYER, 11);
  EXPECT_EQ(w->controls().VSK.value, 1);
  EXPECT_EQ(s().SELROW, 3);
  EXPECT_EQ(w->controls().Labeln[3].text, "11");
  EXPECT_TRUE(w->controls().Labeln[3].border);
  EXPECT_EQ(w->controls().Text14.text, "510");
}

TEST_F(Restarts, ASignalUnderTheQuestionLeavesTheStateForTheNextStart) {
  start();
  load();
  run(3, 50);
  crash();
  const std::string path = runStatePath(dir.path());
  const std::string before = test::readFile(path);
  std::string underQuestion;
  whileAsked = [&] {
    // The process ends right after this exit; nothing must have replaced the file.
    ASSERT_TRUE(w->exit(ExitRequest::Signal).ok());
    w->runState()->flush();
    underQuestion = test::readFile(path);
  };
  start(true);
  ASSERT_EQ(p->dialogs.questions.size(), 1U);
  EXPECT_EQ(underQuestion, before);
  EXPECT_NEAR(w->crystal().history().depositedA, parseRunState(before)->layers[2].reachedA, 1e-9);
}

TEST_F(Restarts, NothingStartedIsNothingToOffer) {
  start();
  load();
  ASSERT_TRUE(w->exit(ExitRequest::Operator).ok());
  ASSERT_EQ(fileState().layers.size(), 12U);  // the exit wrote the program
  start(true);
  EXPECT_TRUE(p->dialogs.questions.empty());
  EXPECT_EQ(s().program.LAYER_COUNT, 0);
  EXPECT_TRUE(fileState().layers.empty());
}

TEST_F(Restarts, ADamagedFileIsToldOnceAndNeverStopsTheStart) {
  const std::string path = runStatePath(dir.path());
  test::writeFile(path, "vzr-run-state 1\nnlayer = 3\n");  // cut short
  start(true);
  ASSERT_EQ(p->dialogs.boxes.size(), 1U);
  EXPECT_EQ(p->dialogs.boxes[0].text,
            runStateProblemText(path + ": файл обрывается: нет строки «end»"));
  EXPECT_TRUE(p->dialogs.questions.empty());
  EXPECT_EQ(s().program.LAYER_COUNT, 0);
  EXPECT_TRUE(fileState().layers.empty());  // replaced

  start(true);
  EXPECT_TRUE(p->dialogs.boxes.empty());
  EXPECT_TRUE(p->dialogs.questions.empty());
}

}  // namespace
}  // namespace vzr
