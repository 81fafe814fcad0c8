#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "window/canvas.h"
#include "window/main_context.h"
#include "window/serial_link.h"
#include "window/services.h"

namespace vzr::test {

/// A serial link that records what is written and lets a test inject bytes.
class FakeSerialLink : public SerialLink {
 public:
  void setPortNumber(std::int16_t port) override { port_ = port; }
  Status setSettings(std::string_view settings) override;
  Status open() override;
  void close() override {
    open_ = false;
    ++closes;
  }
  bool isOpen() const override { return open_; }
  void write(std::span<const std::uint8_t> bytes) override;
  std::vector<std::uint8_t> readAll() override;
  void discardInput() override { rx_.clear(); }
  void setNotify(std::function<void(SerialEvent)> handler) override {
    notify_ = std::move(handler);
  }
  std::string deviceFor(std::int16_t port) const override;

  /// Appends bytes to the receive buffer and notifies as the real link does
  /// (once at least four bytes are held).
  void receive(std::vector<std::uint8_t> bytes);
  /// Delivers an event, whatever the buffer holds.
  void notify(SerialEvent event) {
    if (notify_) notify_(event);
  }

  std::int16_t port() const { return port_; }
  std::string settings() const { return settings_; }
  std::vector<std::uint8_t>& rx() { return rx_; }

  /// Ports that exist; open() of any other port fails with failReason.
  std::vector<std::int16_t> existingPorts{1, 2};
  std::string failReason = "нет такого устройства";
  std::vector<std::vector<std::uint8_t>> writes;
  int opens = 0;
  int closes = 0;

 private:
  std::int16_t port_ = 0;
  std::string settings_;
  bool open_ = false;
  std::vector<std::uint8_t> rx_;
  std::function<void(SerialEvent)> notify_;
};

/// A virtual clock in milliseconds with timers that fire in due order, and
/// the user-interface thread's queue of posted tasks, which its time runs.
class VirtualTime : public TimerFactory, public Clock, public UiPoster {
 public:
  /// Queued from any thread; run by advance() (before each timer it fires
  /// and at its end) and by runPosted().
  void post(std::function<void()> task) override;
  /// Runs the tasks posted so far, in order, and those they post.
  void runPosted();
  std::unique_ptr<Timer> create(std::function<void()> onFire) override;
  /// Wall clock as days, whole seconds; starts at an arbitrary date and moves
  /// with advance() and setWallClock().
  double now() override;
  /// Moves time forward, firing every due timer in order of its due time.
  void advance(std::int64_t ms);
  std::int64_t nowMs() const { return nowMs_; }
  /// The virtual milliseconds: the steady clock moves with advance() only.
  std::int64_t steadyMs() override { return nowMs_; }
  /// Sets the wall clock by ms (negative: back) as an operator or a
  /// daylight-saving change sets the system time; the timers keep their pace.
  void setWallClock(std::int64_t ms) { wallOffsetMs_ += ms; }
  /// The local time zone: seconds ahead of UTC, whatever the date.
  int utcOffsetSeconds(double) override { return utcOffset; }
  int utcOffset = 0;

  struct Entry {
    std::function<void()> onFire;
    int interval = 0;
    bool active = false;
    std::int64_t due = 0;
    std::int64_t seq = 0;
  };

 private:
  friend class VirtualTimer;
  std::int64_t nowMs_ = 0;
  std::int64_t wallOffsetMs_ = 0;
  std::int64_t seq_ = 0;
  std::vector<std::shared_ptr<Entry>> entries_;
  std::mutex postedMutex_;
  std::deque<std::function<void()>> posted_;
};

/// Message boxes recorded instead of shown. onMessage runs while a modal box
/// (a message or a question) would be open (a test can advance time there to
/// model a nested loop).
class FakeDialogs : public Dialogs {
 public:
  struct Box {
    std::string text;
    std::string title;
  };
  void message(std::string_view text, std::string_view title) override;
  /// Recorded in `questions`; answered by the next of `answers`, "Нет" once
  /// they are used up.
  bool question(std::string_view text, std::string_view title) override;
  void notice(std::string_view text, std::string_view title) override;
  bool showing() const override { return open_ > 0; }
  std::vector<Box> boxes;
  std::vector<Box> questions;
  std::deque<bool> answers;
  /// Notices, which do not block: onMessage does not run for them.
  std::vector<Box> notices;
  std::function<void()> onMessage;
  /// The most boxes that were open at the same time.
  int maxOpen = 0;

 private:
  int open_ = 0;
};

/// Pending events as a script: call n (counted from 1) of processPendingEvents
/// runs the action given for n, once.
class FakeEventPump : public EventPump {
 public:
  void processPendingEvents() override;
  int calls = 0;
  std::map<int, std::function<void()>> at;
};

/// File dialogs that answer from a script, in order; an empty script cancels.
/// onShow runs while the dialog would be open.
class FakeFileDialogs : public FileDialogs {
 public:
  struct Call {
    bool save;
    std::string title;
    std::string filter;
  };
  std::optional<std::string> openFile(std::string_view title, std::string_view filter) override;
  std::optional<std::string> saveFile(std::string_view title, std::string_view filter) override;
  std::deque<std::optional<std::string>> answers;
  std::vector<Call> calls;
  std::function<void()> onShow;

 private:
  std::optional<std::string> answer(bool save, std::string_view title, std::string_view filter);
};

/// A pop-up menu that answers from a script: each pop-up takes the next
/// answer (nothing chosen once the script is used up). whileOpen runs while
/// the menu would be open, so a test can look at the window then.
class FakePopupMenus : public PopupMenus {
 public:
  std::optional<LayerMenuItem> layerMenu() override;
  std::deque<std::optional<LayerMenuItem>> answers;
  std::function<void()> whileOpen;
  int shown = 0;
};

/// A bell that counts its rings.
class FakeBell : public Bell {
 public:
  void ring() override { ++rings; }
  int rings = 0;
};

class FakeFileLocations : public FileLocations {
 public:
  explicit FakeFileLocations(std::string dir) : dir_(std::move(dir)) {}
  std::string dataDir() const override { return dir_; }

 private:
  std::string dir_;
};

/// A canvas that records every call as text, e.g. "line 0 480 4800 480 #ff0000 w3".
class RecordingCanvas : public Canvas {
 public:
  void clear() override { calls.push_back("clear"); }
  void setPenWidth(int px) override { width = px; }
  void fillRect(float x1, float y1, float x2, float y2, Rgb colour) override;
  void line(float x1, float y1, float x2, float y2, Rgb colour) override;
  void point(float x, float y, Rgb colour) override;

  struct Op {
    char kind;  ///< 'f' fill, 'l' line, 'p' point
    float x1, y1, x2, y2;
    Rgb colour;
    int width;
  };
  std::vector<std::string> calls;
  std::vector<Op> ops;
  int width = 1;
};

/// Plot pictures without a toolkit: each take() is counted, and its job
/// writes "picture N" (N: the take, from 1) to the path, or fails with
/// `failure` when that is set.
class FakePlotSnapshots : public PlotSnapshots {
 public:
  std::function<Status(const std::string& path)> take() override;
  int taken = 0;
  std::optional<std::string> failure;
};

/// A temporary folder removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

/// Reads a whole file as bytes; empty when missing.
std::string readFile(const std::string& path);
/// Writes bytes to a file, replacing it.
void writeFile(const std::string& path, std::string_view bytes);
/// The names in a folder, sorted; none when it cannot be read.
std::vector<std::string> namesIn(const std::string& folder);

/// Everything a main window needs, faked, with a context over it.
struct FakePlatform {
  explicit FakePlatform(std::string dataDir = "/nonexistent");
  ProgramState state;
  MainControls controls;
  FakeSerialLink link;
  VirtualTime time;
  FakeDialogs dialogs;
  FakeFileLocations files;
  RecordingCanvas pic1;
  RecordingCanvas pic2;
  FakeFileDialogs fileDialogs;
  FakePopupMenus popup;
  FakeBell bell;
  MainServices services() {
    return {link, time,        time,   dialogs, files, pic1,
            pic2, fileDialogs, &popup, nullptr, &bell, &time};
  }
};

}  // namespace vzr::test
