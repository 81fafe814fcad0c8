// The file of the present crystal's history: its text read back, damaged
// files, the writer's failures, a kill in the middle of a write, and the
// counts carried across a restart of the program.
#include "crystal/crystal_history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "base/application_title.h"
#include "editor/table_view.h"
#include "io/file_io.h"
#include "link/frame.h"
#include "support/fakes.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vzr {
namespace {

TEST(CrystalHistoryText, IsReadBackAsWritten) {
  for (const CrystalHistory& h : {CrystalHistory{}, CrystalHistory{1, 0.25, true},
                                  CrystalHistory{2147483647, 123456789.125, false},
                                  CrystalHistory{kMostCrystalLayers, kMostDepositedA, true}}) {
    SCOPED_TRACE(h.layers);
    const auto back = parseCrystalHistory(crystalHistoryText(h));
    ASSERT_TRUE(back.ok()) << back.failure().message;
    EXPECT_EQ(*back, h);
  }
  // As another editor may leave it: a BOM, CR LF, blanks, comments, a key of later versions.
  const auto edited = parseCrystalHistory(
      "\xEF\xBB\xBF; note\r\n  layers = 3 \r\nwear = 5\r\n\r\n"
      "deposited_a=12.5\r\nfallen = 1\r\n");
  ASSERT_TRUE(edited.ok()) << edited.failure().message;
  EXPECT_EQ(*edited, (CrystalHistory{3, 12.5, true}));
}

TEST(CrystalHistoryText, DamageIsNamed) {
  struct Case {
    const char* bytes;
    const char* message;
  } cases[] = {
      {"", "нет строки layers"},
      {"layers = 3\ndeposited_a = 1", "нет строки fallen"},  // cut short
      {"layers = 3\ndeposited_a", "строка 2: ожидается «параметр = значение»"},
      {"layers = -1\n", "строка 1: layers: ожидается целое число не меньше 0"},
      {"layers = 2147483648\n", "строка 1: layers: ожидается целое число не меньше 0"},
      {"layers = 1.5\n", "строка 1: layers: ожидается целое число не меньше 0"},
      {"deposited_a = -0.5\n", "строка 1: deposited_a: ожидается число от 0 до 1000000000"},
      {"deposited_a = 1e999\n", "строка 1: deposited_a: ожидается число от 0 до 1000000000"},
      // What a density of 1E-38 once put there: no crystal carries it.
      {"deposited_a = 6.0E+38\n", "строка 1: deposited_a: ожидается число от 0 до 1000000000"},
      {"deposited_a = 1000000000.5\n", "строка 1: deposited_a: ожидается число от 0 до 1000000000"},
      {"fallen = yes\n", "строка 1: fallen: ожидается 0 или 1"},
      {"layers = 1\nlayers = 2\n", "строка 2: layers повторяется"},
      {"layers = \xFF\n", "строка 1: текст не в кодировке UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const auto h = parseCrystalHistory(c.bytes);
    ASSERT_FALSE(h.ok());
    EXPECT_EQ(h.failure().message, c.message);
  }
}

TEST(CrystalHistoryCounts, AreHeldWhereTheFileStillReadsThem) {
  EXPECT_EQ(oneLayerMore(0), 1);
  EXPECT_EQ(oneLayerMore(kMostCrystalLayers - 1), kMostCrystalLayers);
  EXPECT_EQ(oneLayerMore(kMostCrystalLayers), kMostCrystalLayers);

  struct Case {
    const char* name;
    double before, deposit, after;
  } cases[] = {
      {"a run's deposit", 1000.5, 250.25, 1250.75},
      {"nothing deposited", 1000.5, 0.0, 1000.5},
      {"a thickness below the start", 1000.5, -5.0, 1000.5},
      {"not a number", 1000.5, std::nan(""), 1000.5},
      {"infinite", 1000.5, HUGE_VAL, 1000.5},
      {"of a density of 1E-38", 1000.5, 6.0e38, 1000.5},
      {"up to the bound", 0.0, kMostDepositedA, kMostDepositedA},
      {"to the bound", kMostDepositedA - 0.5, 0.5, kMostDepositedA},
      {"past the bound", kMostDepositedA - 0.5, 1.0, kMostDepositedA - 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(depositedWith(c.before, c.deposit), c.after);
  }
}

TEST(CrystalHistoryRead, MissingIsFreshDamagedIsFreshWithItsProblem) {
  test::TempDir dir;
  const std::string path = crystalHistoryPath(dir.path());
  // No file at all is the normal first start, so it gives a fresh history and no problem to tell.
  const CrystalHistoryRead none = readCrystalHistory(dir.path());
  EXPECT_EQ(none.history, CrystalHistory{});
  EXPECT_FALSE(none.problem);

  // Both lines here are valid, but without fallen the history is incomplete. Nothing of it is
  // kept: the result has 0 layers, not 3.
  test::writeFile(path, "layers = 3\ndeposited_a = 1");
  const CrystalHistoryRead cut = readCrystalHistory(dir.path());
  EXPECT_EQ(cut.history, CrystalHistory{});
  EXPECT_EQ(cut.problem, path + ": нет строки fallen");

  std::filesystem::remove(path);
  // A folder under the file's name exists but cannot be read as a file, so unlike a missing file
  // it must be reported.
  std::filesystem::create_directory(path);
  const CrystalHistoryRead folder = readCrystalHistory(dir.path());
  EXPECT_EQ(folder.history, CrystalHistory{});
  ASSERT_TRUE(folder.problem);
  EXPECT_NE(folder.problem->find("это папка"), std::string::npos) << *folder.problem;
}

TEST(CrystalHistoryFile, WritesTheNewestAndTellsAFailureOncePerEpisode) {
  test::TempDir dir;
  test::FakeDialogs dialogs;
  {
    CrystalHistoryFile file(crystalHistoryPath(dir.path()), dialogs);
    for (int i = 1; i <= 50; ++i) file.save({i, i * 2.5, i % 2 == 0});
    file.flush();
    EXPECT_EQ(file.stats().failed, 0U);
    const auto back = parseCrystalHistory(test::readFile(file.path()));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, (CrystalHistory{50, 125.0, true}));
  }
  EXPECT_TRUE(dialogs.notices.empty());

  // Into a folder that is not there, then is, then is not again.
  const std::string folder = dir.file("gone");
  CrystalHistoryFile file(crystalHistoryPath(folder), dialogs);
  for (int i = 0; i < 2; ++i) {
    file.save({i, 0.0, false});
    file.flush();
  }
  ASSERT_EQ(dialogs.notices.size(), 1U);
  EXPECT_EQ(dialogs.notices[0].title, kCrystalHistoryFailedTitle);
  EXPECT_TRUE(dialogs.notices[0].text.starts_with(std::string(kCrystalHistoryFailedText) +
                                                  "Ошибка записи файла: " + file.path()))
      << dialogs.notices[0].text;
  EXPECT_TRUE(dialogs.notices[0].text.ends_with(kCrystalHistoryFailedEnd));
  std::filesystem::create_directory(folder);
  file.save({5, 0.0, false});
  file.flush();
  EXPECT_EQ(dialogs.notices.size(), 1U);
  std::filesystem::remove_all(folder);
  file.save({6, 0.0, false});
  file.flush();
  EXPECT_EQ(dialogs.notices.size(), 2U);
  EXPECT_EQ(file.stats().failed, 3U);
  EXPECT_EQ(file.stats().written, 1U);
}

TEST(CrystalHistoryFile, AFailureIsToldWhenTheWriterMeetsIt) {
  test::TempDir dir;
  test::FakeDialogs dialogs;
  test::VirtualTime ui;
  CrystalHistoryFile file(crystalHistoryPath(dir.file("gone")), dialogs, &ui);
  file.save({1, 0.0, false});
  file.settle();  // waits for the writer's thread, tells nothing itself
  EXPECT_TRUE(dialogs.notices.empty());
  // The writer's thread posted the telling: no call of the owner's needed.
  ui.runPosted();
  ASSERT_EQ(dialogs.notices.size(), 1U);
  EXPECT_EQ(dialogs.notices[0].title, kCrystalHistoryFailedTitle);
}

#ifndef _WIN32
// A child rewrites the file as fast as it can and is killed at a moment
// that differs from round to round; each time the file must hold a whole
// history, the last or one before it.
TEST(CrystalHistoryFile, AKillDuringAWriteLeavesAWholeFile) {
  test::TempDir dir;
  const std::string path = crystalHistoryPath(dir.path());
  ASSERT_TRUE(writeFileAtomically(path, crystalHistoryText({0, 0.0, false})).ok());
  int lastLayers = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      for (int i = lastLayers + 1;; ++i) {
        if (!writeFileAtomically(path, crystalHistoryText({i, i * 0.5, i % 2 == 1}))) ::_exit(3);
        // Told after a few writes, so that the kill comes in the middle of the stream.
        if (i == lastLayers + 3) (void)!::write(ready[1], "r", 1);
      }
    }
    ::close(ready[1]);
    char r = 0;
    ASSERT_EQ(::read(ready[0], &r, 1), 1);
    ::close(ready[0]);
    ::usleep(static_cast<useconds_t>(137 * round % 1000));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    const auto back = parseCrystalHistory(test::readFile(path));
    ASSERT_TRUE(back.ok()) << back.failure().message;
    EXPECT_GE(back->layers, lastLayers + 3);
    EXPECT_EQ(back->depositedA, back->layers * 0.5);
    EXPECT_EQ(back->fallen, back->layers % 2 == 1);
    lastLayers = back->layers;
  }
}
#endif

// The main window as the program starts it, on a data folder that stays.
struct Starts : ::testing::Test {
  // The order of these members matters: they are destroyed in reverse, the window first, while the
  // platform state it refers to and the folder it writes into still exist.
  test::TempDir dir;
  std::unique_ptr<test::FakePlatform> p;
  std::unique_ptr<MainWindow> w;

  // Each start gets a new platform with new state, so only the files in dir carry anything over.
  // The window has to go before the platform is replaced, because it refers to that platform's
  // state. The two-layer program is set by hand after every start.
  void start() {
    w.reset();  // the exit writes what is still waiting
    p = std::make_unique<test::FakePlatform>(dir.path());
    w = std::make_unique<MainWindow>(p->state, p->services());
    w->setUpExtras({});
    w->startUp();
    ProgramState& s = p->state;
    s.program.LAYER_COUNT = s.program.NLAYER = 2;
    s.program.CUR_LAYER = 1;
    for (int k = 1; k <= 2; ++k) {
      s.program.layer(k).THRESHOLD = 1000;
      s.program.layer(k).DENSITY = 1.0F;
      s.program.layer(k).KGF = 100.0F;
    }
    s.KCAL = 1.0F;
    SHOWTAB(w->context());
  }
  // Sends n frames 100 ms apart on the virtual clock, the first at fromHz itself. Twenty frames
  // from 5500000 in steps of 10 therefore end at 5499810, after 19 steps.
  void frames(double fromHz, double stepHz, int n) {
    for (int i = 0; i < n; ++i) {
      const auto bytes = encodeFrame({kGenerationBit, countForFrequency(fromHz - stepHz * i)});
      p->link.receive({bytes.begin(), bytes.end()});
      p->time.advance(100);
    }
  }
  std::string tooltip() const { return w->controls().labfreq.tooltip; }
  std::string historyLine() const {
    const std::string t = tooltip();
    // When the line is the last one, find returns npos and substr simply takes the rest of the
    // text.
    const auto at = t.find("Всего на кварце");
    return at == std::string::npos ? "" : t.substr(at, t.find('\n', at) - at);
  }
};

TEST_F(Starts, TheCountsGoOnAcrossARestartUntilANewCrystal) {
  start();
  frames(5500000.0, 0.0, 5);
  w->runButtonClicked();  // layer 1 from zero
  frames(5500000.0, 10.0, 20);
  const double first = p->state.THICKNESS;
  // This click stops the run. The layer is changed while nothing runs, and the next click starts
  // layer 2.
  w->runButtonClicked();
  p->state.program.CUR_LAYER = 2;
  w->runButtonClicked();  // layer 2 from zero
  frames(5499800.0, 10.0, 30);
  const double second = p->state.THICKNESS;
  (void)w->exit(ExitRequest::Operator);  // stops the run: its deposit counts
  ASSERT_GT(first, 150.0);
  ASSERT_GT(second, 250.0);
  const std::string line =
      "Всего на кварце: слоёв 2, нанесено " + std::to_string(int(first + second)) + " Å";
  EXPECT_EQ(historyLine(), line);

  start();
  // The count since the program's start is back at 0, while the totals come from the file.
  EXPECT_EQ(tooltip(),
            "Ресурс кварца: нет данных\nСлоёв на кварце с запуска программы: 0\n" + line);
  const auto kept = parseCrystalHistory(test::readFile(crystalHistoryPath(dir.path())));
  ASSERT_TRUE(kept.ok()) << kept.failure().message;
  EXPECT_EQ(kept->layers, 2);
  EXPECT_NEAR(kept->depositedA, first + second, 1e-9);
  EXPECT_TRUE(kept->fallen);

  // The crystal was changed while the program was off.
  frames(5995000.0, 0.0, 31);
  // The 31 frames span 30 intervals of 100 ms, so 5995000 Hz was held for 3 seconds. The reset
  // also needs fallen to be true, which here came from the file.
  EXPECT_EQ(historyLine(), "Всего на кварце: слоёв 0, нанесено 0 Å");
  start();
  EXPECT_EQ(historyLine(), "Всего на кварце: слоёв 0, нанесено 0 Å");
  EXPECT_EQ(test::readFile(crystalHistoryPath(dir.path())), crystalHistoryText({}));
  EXPECT_TRUE(p->dialogs.notices.empty());
}

// A signal ends the process right after the exit, without destructors.
TEST_F(Starts, TheExitHasTheStopWrittenBeforeItReturns) {
  start();
  frames(5500000.0, 0.0, 5);
  w->runButtonClicked();
  frames(5500000.0, 10.0, 20);
  const double thickness = p->state.THICKNESS;
  (void)w->exit(ExitRequest::Signal);
  // The window still exists and no flush is called here, so the stop can be in the file only if
  // exit waited for the write.
  const auto written = parseCrystalHistory(test::readFile(crystalHistoryPath(dir.path())));
  ASSERT_TRUE(written.ok()) << written.failure().message;
  EXPECT_EQ(written->layers, 1);
  EXPECT_NEAR(written->depositedA, thickness, 1e-9);  // the file keeps 15 digits
}

TEST_F(Starts, ADamagedFileIsToldOnceAtTheStartAndReplaced) {
  const std::string path = crystalHistoryPath(dir.path());
  test::writeFile(path, "layers = 12\ndeposit");  // cut short
  start();
  EXPECT_EQ(historyLine(), "Всего на кварце: слоёв 0, нанесено 0 Å");
  // The problem found during the start is held until this call, which shows it in a box.
  w->tellExtrasProblems();
  ASSERT_EQ(p->dialogs.boxes.size(), 1U);
  EXPECT_EQ(p->dialogs.boxes[0].title, kApplicationTitle);
  EXPECT_EQ(p->dialogs.boxes[0].text,
            "История кварца не прочитана: " + path +
                ": строка 2: ожидается «параметр = значение».\nСчёт слоёв и нанесённой толщины "
                "на кварце начат заново.");
  // The first start has already replaced the damaged file, so this one reads a good file. Its
  // dialogs are new too, so boxes counts this start alone.
  start();
  w->tellExtrasProblems();
  EXPECT_TRUE(p->dialogs.boxes.empty());
  EXPECT_EQ(test::readFile(path), crystalHistoryText({}));
}

// A history at the end of its count, and a layer whose density (1E-38, as a
// .vzr file may hold) turns a fall of the frequency into 1E+38 Å.
TEST_F(Starts, CountsAtTheirBoundsStayThereAndReadBack) {
  const std::string path = crystalHistoryPath(dir.path());
  test::writeFile(path, "layers = 2147483647\ndeposited_a = 5000\nfallen = 1\n");
  start();
  p->state.program.layer(1).DENSITY = 1e-38F;
  frames(5500000.0, 0.0, 5);
  w->runButtonClicked();
  frames(5500000.0, 10.0, 20);
  ASSERT_GT(p->state.THICKNESS, 1e30);
  EXPECT_EQ(historyLine(), "Всего на кварце: слоёв 2147483647, нанесено 5000 Å");
  w->runButtonClicked();
  EXPECT_EQ(historyLine(), "Всего на кварце: слоёв 2147483647, нанесено 5000 Å");
  start();
  EXPECT_EQ(historyLine(), "Всего на кварце: слоёв 2147483647, нанесено 5000 Å");
  w->tellExtrasProblems();
  EXPECT_TRUE(p->dialogs.boxes.empty());
  EXPECT_EQ(test::readFile(path), crystalHistoryText({2147483647, 5000.0, true}));
}

}  // namespace
}  // namespace vzr
