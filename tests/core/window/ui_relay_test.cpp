// A thread of the program's own waking its owner on the user-interface
// thread: what runs there, how often, and nothing once the owner is gone.
#include "window/ui_relay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "support/fakes.h"

namespace vzr {
namespace {

TEST(UiRelay, WakesFromAnotherThreadRunOnceOnTheUserInterfaceThread) {
  test::VirtualTime ui;
  int ran = 0;
  std::thread::id ranOn;
  UiRelay relay(&ui, [&] {
    ++ran;
    ranOn = std::this_thread::get_id();
  });
  const std::function<void()> wake = relay.wake();
  std::thread writer([wake] {
    for (int i = 0; i < 100; ++i) wake();
  });
  writer.join();
  EXPECT_EQ(ran, 0);  // nothing runs before the user-interface thread has its turn
  ui.runPosted();
  // Wakes before the task ran are one.
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  wake();
  ui.advance(10);
  EXPECT_EQ(ran, 2);
}

TEST(UiRelay, AWakeOnceTheOwnerIsGoneDoesNothing) {
  // A poster that counts what it is handed.
  struct Counting : UiPoster {
    void post(std::function<void()> task) override {
      ++posted;
      tasks.push_back(std::move(task));
    }
    int posted = 0;
    std::vector<std::function<void()>> tasks;
  } poster;
  int ran = 0;
  std::function<void()> wake;
  {
    UiRelay relay(&poster, [&] { ++ran; });
    wake = relay.wake();
    wake();  // posted while the owner is there, run after it has gone
  }
  wake();  // a thread that outlived its owner
  EXPECT_EQ(poster.posted, 1);
  for (auto& task : poster.tasks) task();
  EXPECT_EQ(ran, 0);

  // Without a poster nothing is posted at all.
  UiRelay none(nullptr, [&] { ++ran; });
  none.wake()();
  EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace vzr
