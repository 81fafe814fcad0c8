/*
 * Runs the port opening, the polling and the two helpers for line settings and port numbers
 * against fakes, with no serial hardware. The PortOpening tests put a number in PORT_NO and call
 * COMOPEN, or give a text to portChosen, then read the outcome from the fake link, the colour and
 * tooltip of Combo3 and the recorded message boxes. The polling test moves a fake clock by hand,
 * so its count of writes is exact. The LineSettings and PortMap tests need no window.
 */
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "link/line_settings.h"
#include "link/polling.h"
#include "link/port_map.h"
#include "link/port_opening.h"
#include "support/fakes.h"

namespace vzr {
namespace {

using test::FakePlatform;

// The order of the members matters: w is built from p, and ctx refers into w, so p must be
// declared first and is destroyed last.
struct PortOpening : ::testing::Test {
  FakePlatform p;
  MainWindow w{p.state, p.services()};
  MainContext& ctx = w.context();
};

TEST_F(PortOpening, OpensWithTheFixedLine) {
  p.state.PORT_NO = 2;
  COMOPEN(ctx);
  EXPECT_TRUE(p.link.isOpen());
  EXPECT_EQ(p.link.port(), 2);
  EXPECT_EQ(p.link.settings(), "19200,N,8,1");
  EXPECT_EQ(ctx.c.Combo3.background, colours::kGreen);
  EXPECT_EQ(ctx.c.Combo3.tooltip, "Порт 2: /dev/fake2");
  EXPECT_TRUE(p.dialogs.boxes.empty());
}

TEST_F(PortOpening, TooltipTellsWhenTheDeviceIsLostAndBack) {
  p.state.PORT_NO = 1;
  COMOPEN(ctx);
  p.link.notify(SerialEvent::DeviceLost);
  EXPECT_EQ(ctx.c.Combo3.tooltip,
            "Порт 1: /dev/fake1\nУстройство отключилось; ожидание его возвращения");
  EXPECT_EQ(ctx.c.Combo3.background, colours::kGreen);
  EXPECT_TRUE(p.dialogs.boxes.empty());
  p.link.notify(SerialEvent::DeviceBack);
  EXPECT_EQ(ctx.c.Combo3.tooltip, "Порт 1: /dev/fake1");
  p.link.notify(SerialEvent::DataReceived);  // a frame's event: no word of the device
  EXPECT_EQ(ctx.c.Combo3.tooltip, "Порт 1: /dev/fake1");
}

TEST_F(PortOpening, MissingPortGivesTheMessageAndRed) {
  p.state.PORT_NO = 1;
  COMOPEN(ctx);
  w.portChosen("03");
  EXPECT_EQ(p.state.PORT_NO, 3);
  EXPECT_FALSE(p.link.isOpen());  // port 1 was closed first
  ASSERT_EQ(p.dialogs.boxes.size(), 1U);
  EXPECT_EQ(p.dialogs.boxes[0].text, "ВЫБЕРИТЕ ДРУГОЙ ПОРТ RS232");
  EXPECT_EQ(p.dialogs.boxes[0].title, "ОШИБКА ОТКРЫТИЯ ПОРТА");
  EXPECT_EQ(ctx.c.Combo3.background, colours::kRed);
  EXPECT_EQ(ctx.c.Combo3.tooltip, "Порт 3: /dev/fake3\nнет такого устройства");
}

// The observers hear every change of the port: an open, a failure (before
// its box, which waits for the operator), the device gone and back.
TEST_F(PortOpening, LinkObserversHearTheOutcome) {
  struct Heard : LinkObserver {
    std::vector<bool> states;
    std::size_t boxesBefore = 0;
    test::FakeDialogs* dialogs = nullptr;
    void portChanged(bool open) override {
      states.push_back(open);
      // Each call overwrites this, so in the end it holds the number of boxes at the last
      // notification, the failed open of port 3.
      boxesBefore = dialogs->boxes.size();
    }
  } heard;
  heard.dialogs = &p.dialogs;
  ctx.linkObservers.push_back(&heard);
  p.state.PORT_NO = 1;
  COMOPEN(ctx);
  p.link.notify(SerialEvent::DeviceLost);
  p.link.notify(SerialEvent::DeviceBack);
  p.link.notify(SerialEvent::DataReceived);
  w.portChosen("03");
  // Opened, lost, back, then the failure: neither the received data nor the closing of port 1 on
  // the way to port 3 adds an entry.
  EXPECT_EQ(heard.states, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(heard.boxesBefore, 0U);
  EXPECT_EQ(p.dialogs.boxes.size(), 1U);
  // The list holds a pointer to a local that dies before the fixture's window does.
  ctx.linkObservers.clear();
}

TEST_F(PortOpening, ChoosingTheOpenPortReopensIt) {
  w.portChosen("01");
  // Taken after the first choice, so that only the close made by the second one counts.
  const int closes = p.link.closes;
  w.portChosen("01");
  EXPECT_TRUE(p.link.isOpen());
  EXPECT_EQ(p.link.closes, closes + 1);
  EXPECT_EQ(p.link.opens, 2);
  EXPECT_TRUE(p.dialogs.boxes.empty());
}

TEST_F(PortOpening, OnlyTheListedTextsChangeThePortNumber) {
  p.state.PORT_NO = 2;
  for (const char* text : {"1", "10", "00", "0x", "", "02 "}) {
    SCOPED_TRACE(text);
    w.portChosen(text);
    EXPECT_EQ(p.state.PORT_NO, 2);
  }
  w.portChosen("09");
  EXPECT_EQ(p.state.PORT_NO, 9);
}

TEST(Polling, SendsTheRequestEveryHundredMillisecondsOnlyWhileOpen) {
  FakePlatform p;
  MainWindow w{p.state, p.services()};
  w.context().timers.Timer11->start();
  p.time.advance(250);
  EXPECT_TRUE(p.link.writes.empty());  // closed: nothing attempted

  p.link.setPortNumber(1);
  ASSERT_TRUE(p.link.open().ok());
  // Put in without a DataReceived event, so it is the poll itself that drops these old bytes
  // before its request.
  p.link.rx() = {1, 2, 3};
  p.time.advance(50);  // the poll at 300 ms
  EXPECT_TRUE(p.link.rx().empty());
  p.time.advance(1000);
  // One write at 300 ms and ten more from 400 to 1300 ms.
  ASSERT_EQ(p.link.writes.size(), 11U);
  for (const auto& wr : p.link.writes) EXPECT_EQ(wr, (std::vector<std::uint8_t>{0x0F, 0x01}));
  EXPECT_EQ(p.state.CMDBUF, (std::array<std::uint8_t, 2>{0x0F, 0x01}));
}

TEST(LineSettings, ReadsTheFixedLineAndRejectsOthers) {
  const auto ls = parseLineSettings("19200,N,8,1");
  ASSERT_TRUE(ls.ok());
  EXPECT_EQ(*ls, (LineSettings{19200, 'N', 8, 1}));
  for (const char* bad : {"", "19200", "19200,N,8", "fast,N,8,1", "19200,X,8,1", "19200,N,9,1",
                          "19200,N,8,3", "19200,N,8,1,1", "-5,N,8,1"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parseLineSettings(bad).ok());
  }
}

TEST(PortMap, ListsTheMachinesPortsOnlyWhenANumberNeedsThem) {
  int listed = 0;
  const PortMap m(
      [&] {
        ++listed;
        return std::vector<std::string>{"/dev/ttyS1", "/dev/ttyS0"};
      },
      {{1, "/dev/pts/7"}}, false);
  EXPECT_EQ(m.device(1), "/dev/pts/7");
  EXPECT_EQ(listed, 0);
  // In order the list is ttyS0, ttyS1. The override takes number 1 from ttyS0 without moving ttyS1
  // up, and the lookups of 2 and 3 share one listing.
  EXPECT_EQ(m.device(2), "/dev/ttyS1");
  EXPECT_EQ(m.device(3), "");
  EXPECT_EQ(listed, 1);
}

TEST(PortMap, NaturalOrderOverridesAndWindowsNames) {
  // Numbers within a name compare by value, giving ttyS2, ttyS10, ttyUSB0, ttyUSB1. The override
  // replaces the third entry, ttyUSB0, so ttyUSB1 stays at 4.
  const PortMap m({"/dev/ttyUSB1", "/dev/ttyS10", "/dev/ttyS2", "/dev/ttyUSB0"}, {{3, "/tmp/sim"}},
                  false);
  EXPECT_EQ(m.device(1), "/dev/ttyS2");
  EXPECT_EQ(m.device(2), "/dev/ttyS10");
  EXPECT_EQ(m.device(3), "/tmp/sim");
  EXPECT_EQ(m.device(4), "/dev/ttyUSB1");
  EXPECT_EQ(m.device(5), "");
  EXPECT_EQ(m.device(0), "");
  // With the last argument true the name is made from the number alone, even with an empty list.
  const PortMap win(std::vector<std::string>{}, {}, true);
  EXPECT_EQ(win.device(7), "COM7");
}

}  // namespace
}  // namespace vzr
