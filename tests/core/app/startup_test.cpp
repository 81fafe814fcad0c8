#include "app/startup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/main_window.h"
#include "support/fakes.h"

namespace vzr {
namespace {

using test::FakePlatform;
using test::TempDir;

struct StartUp : ::testing::Test {
  TempDir dir;
  std::string ini = dir.file("RIX.ini");
};

TEST_F(StartUp, FirstStartWritesTheDefault) {
  FakePlatform p(dir.path());
  MainWindow w{p.state, p.services()};
  w.startUp();
  EXPECT_EQ(p.state.KCAL, 1.75F);
  EXPECT_EQ(w.controls().Text10.text, "1.75");
  EXPECT_EQ(test::readFile(ini), "1.75\r\n");
}

TEST_F(StartUp, SettingsFileCases) {
  struct Case {
    const char* name;
    const char* content;
    float kcal;
    const char* fileAfter;
  } cases[] = {
      {"zero is kept", "0\r\n", 0.0F, "0\r\n"},
      {"a value", "2.5\r\n", 2.5F, "2.5\r\n"},
      {"empty is unreadable", "", 1.75F, "1.75\r\n"},
      {"not a number", "abc\r\n", 1.75F, "1.75\r\n"},
      {"extra content ignored", "1.9\r\n\"x\"\r\n", 1.9F, "1.9\r\n\"x\"\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::writeFile(ini, c.content);
    FakePlatform p(dir.path());
    MainWindow w{p.state, p.services()};
    w.startUp();
    EXPECT_EQ(p.state.KCAL, c.kcal);
    EXPECT_EQ(test::readFile(ini), c.fileAfter);
    EXPECT_TRUE(p.dialogs.boxes.empty());
  }
}

TEST_F(StartUp, ExitKeepsTheOperatorsValueForTheNextStart) {
  {
    FakePlatform p(dir.path());
    MainWindow w{p.state, p.services()};
    w.startUp();
    p.state.KCAL = 2.5F;
    EXPECT_TRUE(w.exit().ok());
  }
  EXPECT_EQ(test::readFile(ini), "2.5\r\n");
  FakePlatform p(dir.path());
  MainWindow w{p.state, p.services()};
  w.startUp();
  EXPECT_EQ(w.controls().Text10.text, "2.5");
}

TEST_F(StartUp, ExitTakesACoefficientStillBeingTyped) {
  // Typed into K and never left: the menu's "Выйти", closing the window or a
  // signal comes straight after the last keystroke.
  for (const ExitRequest by : {ExitRequest::Operator, ExitRequest::Signal}) {
    SCOPED_TRACE(by == ExitRequest::Operator ? "operator" : "signal");
    test::writeFile(ini, "1.9\r\n");
    FakePlatform p(dir.path());
    MainWindow w{p.state, p.services()};
    w.startUp();
    w.kcalFocusReceived();
    w.kcalEdited("2");
    w.kcalEdited("2,");
    w.kcalEdited("2,5");
    EXPECT_EQ(p.state.KCAL, 1.9F);
    EXPECT_TRUE(w.exit(by).ok());
    EXPECT_EQ(p.state.KCAL, 2.5F);
    EXPECT_EQ(test::readFile(ini), "2.5\r\n");
  }
  // Without an edit the box's text is not the coefficient: KCAL is kept.
  test::writeFile(ini, "1.9\r\n");
  FakePlatform p(dir.path());
  MainWindow w{p.state, p.services()};
  w.startUp();
  w.kcalFocusReceived();
  w.context().c.Text10.text = "7";
  EXPECT_TRUE(w.exit().ok());
  EXPECT_EQ(test::readFile(ini), "1.9\r\n");
}

TEST_F(StartUp, UnreadableAndUnwritableSettingsDoNotStopTheProgram) {
  std::filesystem::create_directory(ini);  // a folder where the file should be
  FakePlatform p(dir.path());
  MainWindow w{p.state, p.services()};
  w.startUp();
  EXPECT_EQ(p.state.KCAL, 1.75F);
  EXPECT_FALSE(w.exit().ok());
  // The coefficient could not be kept: the operator is told so.
  ASSERT_EQ(p.dialogs.boxes.size(), 1U);
  EXPECT_EQ(p.dialogs.boxes[0].title, "VZR40-2");
  EXPECT_TRUE(std::filesystem::is_directory(ini));
  // The exit runs once.
  EXPECT_TRUE(w.exit().ok());
  EXPECT_EQ(p.dialogs.boxes.size(), 1U);
}

TEST_F(StartUp, ExitBySignalWaitsOnNobody) {
  std::filesystem::create_directory(ini);
  FakePlatform p(dir.path());
  MainWindow w{p.state, p.services()};
  w.startUp();
  const Status st = w.exit(ExitRequest::Signal);
  ASSERT_FALSE(st.ok());  // for the caller to report on the console
  EXPECT_NE(st.failure().message.find("RIX.ini"), std::string::npos);
  EXPECT_TRUE(p.dialogs.boxes.empty());
}

TEST_F(StartUp, ExitBeforeTheSettingsAreReadKeepsTheStoredValue) {
  // A signal that arrives under the start-up port message: KCAL is not read
  // yet, and writing the 0 it holds would lose the operator's coefficient.
  test::writeFile(ini, "2.5\r\n");
  FakePlatform p(dir.path());
  p.link.existingPorts = {};
  MainWindow w{p.state, p.services()};
  Status st;
  p.dialogs.onMessage = [&] { st = w.exit(ExitRequest::Signal); };
  w.startUp();
  EXPECT_TRUE(st.ok());
  EXPECT_EQ(test::readFile(ini), "2.5\r\n");
}

TEST_F(StartUp, NoTimerActsBeforeStartUpHasFinished) {
  // The port message of start-up is modal and runs the event loop: 5 s pass
  // under it. Neither the no-response message, nor the watchdog, nor a poll
  // may act on the half-built window meanwhile.
  FakePlatform p(dir.path());
  p.link.existingPorts = {};
  MainWindow w{p.state, p.services()};
  bool inStartUp = true;
  p.dialogs.onMessage = [&] {
    if (!inStartUp) return;
    inStartUp = false;
    p.time.advance(5000);
    EXPECT_EQ(p.dialogs.boxes.size(), 1U);
    EXPECT_EQ(p.state.GENERATION, kFalse);
    EXPECT_FALSE(w.context().timers.Timer2->isActive());
  };
  w.startUp();
  ASSERT_EQ(p.dialogs.boxes.size(), 1U);
  EXPECT_EQ(p.dialogs.boxes[0].title, "ОШИБКА ОТКРЫТИЯ ПОРТА");
  EXPECT_EQ(w.controls().Labeln[1].text, "0");

  // Afterwards the timers run from the end of start-up, one box at a time.
  p.time.advance(1999);
  EXPECT_EQ(p.dialogs.boxes.size(), 1U);
  p.time.advance(1);
  ASSERT_EQ(p.dialogs.boxes.size(), 2U);
  EXPECT_EQ(p.dialogs.boxes[1].title, "CONECTION FILED");
  EXPECT_EQ(p.dialogs.maxOpen, 1);
}

TEST_F(StartUp, NoResponseMessageWaitsWhileAnotherBoxIsOpen) {
  FakePlatform p(dir.path());
  MainWindow w{p.state, p.services()};
  w.startUp();
  // The operator picks a port that will not open and reads its message for
  // 5 s: the no-response timer fires twice meanwhile and shows nothing.
  p.dialogs.onMessage = [&] {
    p.dialogs.onMessage = nullptr;
    p.time.advance(5000);
  };
  w.portChosen("05");
  ASSERT_EQ(p.dialogs.boxes.size(), 1U);
  EXPECT_EQ(p.dialogs.boxes[0].title, "ОШИБКА ОТКРЫТИЯ ПОРТА");
  p.time.advance(1000);
  ASSERT_EQ(p.dialogs.boxes.size(), 2U);
  EXPECT_EQ(p.dialogs.boxes[1].title, "CONECTION FILED");
  EXPECT_EQ(p.dialogs.maxOpen, 1);
}

TEST_F(StartUp, WorkingStateAfterStartUp) {
  FakePlatform p(dir.path());
  p.state.KCAL = 3.0F;  // leftovers must not survive
  MainWindow w{p.state, p.services()};
  w.startUp();
  const ProgramState& s = p.state;
  const MainControls& c = w.controls();
  EXPECT_EQ(s.program.NLAYER, 0);
  EXPECT_EQ(s.program.LAYER_COUNT, 0);
  EXPECT_EQ(s.program.CUR_LAYER, 1);
  EXPECT_EQ(s.SELROW, 1);
  EXPECT_EQ(s.PORT_NO, 1);
  EXPECT_EQ(c.Combo3.text, "1");
  EXPECT_EQ(c.Combo3.background, colours::kGreen);
  EXPECT_EQ(p.link.settings(), "19200,N,8,1");
  EXPECT_EQ(s.program.layer(200).DENSITY, 1.0F);
  EXPECT_EQ(s.SCALE_TIME, 1);
  EXPECT_EQ(s.RATE_SCALE, 5.0F);
  EXPECT_EQ(c.Label18.text, "5");
  EXPECT_EQ(c.labtimego.text, "00.00");
  EXPECT_EQ(c.Labeln[1].text, "0");
  EXPECT_EQ(c.title, "VZR-50");
  EXPECT_FALSE(p.pic1.ops.empty());  // background and grid drawn
  EXPECT_FALSE(p.pic2.ops.empty());
  const MainTimers& t = w.context().timers;
  EXPECT_TRUE(t.Timer1->isActive());
  EXPECT_TRUE(t.Timer11->isActive());
  EXPECT_TRUE(t.Timer12->isActive());
  EXPECT_FALSE(t.Timer2->isActive());
  EXPECT_FALSE(t.Timer5->isActive());
  EXPECT_TRUE(p.dialogs.boxes.empty());
}

// The first request goes out with start-up; the timer's polls follow it a
// poll interval apart.
TEST_F(StartUp, TheFirstRequestGoesOutAtOnceAndThePollsKeepTheirCadence) {
  FakePlatform p(dir.path());
  MainWindow w{p.state, p.services()};
  w.startUp();
  const std::vector<std::uint8_t> request{0x0F, 0x01};
  ASSERT_EQ(p.link.writes.size(), 1U);
  EXPECT_EQ(p.link.writes[0], request);
  p.time.advance(99);
  EXPECT_EQ(p.link.writes.size(), 1U);
  p.time.advance(1);
  ASSERT_EQ(p.link.writes.size(), 2U);
  EXPECT_EQ(p.link.writes[1], request);
  p.time.advance(100);
  EXPECT_EQ(p.link.writes.size(), 3U);
}

TEST_F(StartUp, PortThatWillNotOpenIsReportedAndStartUpGoesOn) {
  FakePlatform p(dir.path());
  p.link.existingPorts = {};
  MainWindow w{p.state, p.services()};
  w.startUp();
  ASSERT_EQ(p.dialogs.boxes.size(), 1U);
  EXPECT_EQ(p.dialogs.boxes[0].title, "ОШИБКА ОТКРЫТИЯ ПОРТА");
  EXPECT_EQ(w.controls().Combo3.background, colours::kRed);
  EXPECT_EQ(w.controls().Text10.text, "1.75");
  // Polls send nothing while the port is closed.
  p.time.advance(1000);
  EXPECT_TRUE(p.link.writes.empty());
}

}  // namespace
}  // namespace vzr
