// The run-state file as the program keeps it: when it is written (a run's
// start and stop, every ten seconds of run time, the exit), a folder that
// cannot take it, a full disk, and a kill at any moment of a write.
#include "resume/run_state_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "editor/table_view.h"
#include "io/file_io.h"
#include "run/run_tick.h"
#include "support/fakes.h"
#include "support/frames.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/file_size_limit.h"
#endif

namespace vzr {
namespace {

// The program as it starts on a data folder, with three layers of density 1
// and K 1: above 6 MHz one hertz of fall is one ångström.
struct Kept : ::testing::Test {
  test::TempDir dir;
  test::FakePlatform p{dir.path()};
  MainWindow w{p.state, p.services()};
  ProgramState& s = p.state;
  double hz = 7000000.0;

  Kept() {
    w.setUpExtras({});
    w.startUp();
    w.offerResume();
    s.KCAL = 1.0F;
    s.program.NLAYER = s.program.LAYER_COUNT = 3;
    for (int k = 1; k <= 3; ++k) {
      LayerRecord& l = s.program.layer(k);
      l.THRESHOLD = 5000;
      l.DENSITY = 1.0F;
      l.KGF = 100.0F;
      l.MATERIAL = "M" + std::to_string(k);
    }
    SHOWTAB(w.context());
    w.rowLabelPressed(2, MouseButton::Left);
    w.runState()->flush();  // the start-up's write is on the disk
  }
  // `n` frames 100 ms apart, the frequency falling 1 Hz a frame.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      p.time.advance(100);
      p.link.receive(test::frameAt(hz));
      hz -= 1.0;
    }
  }
  // Frames until the run time shows `seconds` whole seconds.
  void runUntil(std::int64_t seconds) {
    while (wholeSeconds(s.T_ELAPSED) < seconds) frames(1);
  }
  std::uint64_t writes() {
    w.runState()->flush();
    return w.runState()->stats().written;
  }
  RunState written() {
    w.runState()->flush();
    auto st = parseRunState(test::readFile(runStatePath(dir.path())));
    EXPECT_TRUE(st.ok()) << st.failure().message;
    return st.ok() ? *st : RunState{};
  }
};

TEST_F(Kept, TheFileIsWrittenAtTheStartTheStopEveryTenSecondsAndTheExit) {
  EXPECT_EQ(writes(), 1U);  // the start-up's, after the offer
  frames(5);
  w.runButtonClicked();
  ASSERT_EQ(s.RUNNING, 1);
  EXPECT_EQ(writes(), 2U);
  RunState st = written();
  ASSERT_TRUE(st.run);
  EXPECT_EQ(st.CUR_LAYER, 2);
  EXPECT_EQ(st.layers[1].STARTED, kTrue);
  EXPECT_EQ(st.layers[1].reachedA, 0.0);
  EXPECT_EQ(st.run->startDays, s.T_START);

  // Nine seconds of run time write nothing; the tenth writes the thickness
  // of that second (as the run log in memory has it, to the whole Å).
  runUntil(9);
  frames(8);
  ASSERT_EQ(wholeSeconds(s.T_ELAPSED), 9);
  EXPECT_EQ(writes(), 2U);
  for (int n = 10; n <= 70; n += 10) {
    SCOPED_TRACE(n);
    runUntil(n);
    EXPECT_EQ(writes(), 3U + static_cast<unsigned>(n - 10) / 10);
    st = written();
    ASSERT_TRUE(st.run);
    EXPECT_NEAR(st.layers[1].reachedA, s.THICK_LOG[static_cast<std::size_t>(s.TAKT_GO)], 0.5);
    EXPECT_NEAR(st.layers[1].reachedA, 10.0 * n - 5.0, 6.0);
    EXPECT_EQ(s.program.layer(2).reachedA, 0.0);  // the program's own waits for the stop
  }
  const double atSeventy = st.layers[1].reachedA;

  w.runButtonClicked();  // stop
  EXPECT_EQ(writes(), 10U);
  st = written();
  EXPECT_FALSE(st.run);
  EXPECT_EQ(st.layers[1].reachedA, s.THICKNESS);
  EXPECT_EQ(st.layers[1].reachedA, s.program.layer(2).reachedA);

  // Going on and ended by the exit: the stop and the state as the program ends.
  w.runButtonClicked();
  frames(30);
  ASSERT_EQ(s.RUNNING, 1);
  EXPECT_EQ(writes(), 11U);
  ASSERT_TRUE(w.exit(ExitRequest::Signal).ok());
  // The stop's state and the exit's, the same; the second may take the first's place.
  EXPECT_GE(writes(), 12U);
  st = written();
  EXPECT_FALSE(st.run);
  EXPECT_EQ(st.layers[1].reachedA, s.THICKNESS);
  EXPECT_GT(s.THICKNESS, atSeventy + 30.0);
  EXPECT_TRUE(p.dialogs.notices.empty());
}

TEST_F(Kept, AFailedWriteIsToldOnceAnEpisodeAndTheRunGoesOn) {
  const std::string path = runStatePath(dir.path());
  frames(5);
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);  // nothing can replace a folder
  w.runButtonClicked();
  // Told as soon as the writer's thread meets it: the window's time runs
  // what the thread posted, no frame or second of the run needed.
  w.runState()->settle();
  EXPECT_TRUE(p.dialogs.notices.empty());
  p.time.runPosted();
  ASSERT_EQ(p.dialogs.notices.size(), 1U);
  EXPECT_EQ(p.dialogs.notices[0].title, kRunStateFailedTitle);
  EXPECT_TRUE(p.dialogs.notices[0].text.starts_with(std::string(kRunStateFailedText) +
                                                    "Ошибка записи файла: " + path))
      << p.dialogs.notices[0].text;
  EXPECT_TRUE(p.dialogs.notices[0].text.ends_with(kRunStateFailedEnd));
  EXPECT_TRUE(p.dialogs.boxes.empty());

  runUntil(10);  // two more writes fail
  w.runState()->flush();
  runUntil(20);
  w.runState()->flush();
  EXPECT_EQ(s.RUNNING, 1);
  EXPECT_EQ(p.dialogs.notices.size(), 1U);
  EXPECT_EQ(w.runState()->stats().failed, 3U);

  std::filesystem::remove(path);
  runUntil(30);
  ASSERT_TRUE(written().run);
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  runUntil(40);
  w.runState()->flush();
  EXPECT_EQ(p.dialogs.notices.size(), 2U);
  EXPECT_EQ(s.RUNNING, 1);
}

#ifndef _WIN32
// A disk that fills (as the file-size limit models it, half-way through the
// state's bytes): the file keeps the last state whole, the operator is told
// once, the run goes on, and the next write after the room is back succeeds.
TEST_F(Kept, AFullDiskKeepsTheLastStateWholeAndTheRunGoesOn) {
  const std::string path = runStatePath(dir.path());
  const std::string before = test::readFile(path);
  frames(5);
  {
    const test::FileSizeLimit full(before.size() / 2);
    w.runButtonClicked();
    runUntil(10);
    w.runState()->flush();
  }
  ASSERT_EQ(p.dialogs.notices.size(), 1U);
  EXPECT_EQ(p.dialogs.notices[0].text,
            std::string(kRunStateFailedText) + "Ошибка записи файла: " + path +
                ": файл слишком большой" + std::string(kRunStateFailedEnd));
  EXPECT_EQ(test::readFile(path), before);
  // No temporary of it left behind.
  std::vector<std::string> ours;
  for (const std::string& name : test::namesIn(dir.path()))
    if (name.starts_with(kRunStateFileName)) ours.push_back(name);
  EXPECT_EQ(ours, std::vector<std::string>{"run-state.txt"});
  EXPECT_EQ(s.RUNNING, 1);
  runUntil(20);
  const RunState st = written();
  ASSERT_TRUE(st.run);
  EXPECT_NEAR(st.layers[1].reachedA, s.THICK_LOG[static_cast<std::size_t>(s.TAKT_GO)], 0.5);
  EXPECT_EQ(p.dialogs.notices.size(), 1U);
}

// A child keeps the file through the program's own keeper, the state
// changing between writes from 3 to 200 layers, and is killed at a moment
// that differs from round to round: the file must hold a whole state each
// time, the one last written or the one before.
TEST(RunStateKeeper, AKillDuringAWriteLeavesAWholeFile) {
  test::TempDir dir;
  const std::string path = runStatePath(dir.path());
  const auto stateFor = [](int i) {
    ProgramState s;
    s.program.NLAYER = s.program.LAYER_COUNT = static_cast<std::int16_t>(i % 2 == 0 ? 200 : 3);
    s.program.CUR_LAYER = 1;
    for (int k = 1; k <= 200; ++k) s.program.layer(k).MATERIAL = "Material, \"" + std::to_string(k);
    s.program.layer(1).STARTED = kTrue;
    s.program.layer(1).reachedA = i;
    return s;
  };
  ASSERT_TRUE(writeFileAtomically(path, runStateText(runStateOf(stateFor(0), {}))).ok());
  int last = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      test::FakeDialogs dialogs;
      ProgramState s = stateFor(last);
      RunStateKeeper keeper(path, s, dialogs);
      for (int i = last + 1;; ++i) {
        s = stateFor(i);
        keeper.save();
        keeper.flush();
        if (!dialogs.notices.empty()) ::_exit(3);
        // Told after a few writes, so that the kill comes in the middle of the stream.
        if (i == last + 3) (void)!::write(ready[1], "r", 1);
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

    const std::string bytes = test::readFile(path);
    const auto back = parseRunState(bytes);
    ASSERT_TRUE(back.ok()) << back.failure().message;
    ASSERT_FALSE(back->layers.empty());
    const int i = static_cast<int>(back->layers[0].reachedA);
    EXPECT_GE(i, last + 3);
    EXPECT_EQ(bytes, runStateText(runStateOf(stateFor(i), {})));
    last = i;
  }
}
#endif

}  // namespace
}  // namespace vzr
