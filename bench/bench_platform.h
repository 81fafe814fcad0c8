#pragma once

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "link/frame.h"
#include "support/null_canvas.h"
#include "window/main_context.h"

namespace vzr::bench {

/// Services that do nothing: the handlers measured here touch only the state,
/// the controls and the two canvases.
class IdleSerialLink : public SerialLink {
 public:
  void setPortNumber(std::int16_t) override {}
  Status setSettings(std::string_view) override { return {}; }
  Status open() override { return {}; }
  void close() override {}
  bool isOpen() const override { return false; }
  void write(std::span<const std::uint8_t>) override {}
  std::vector<std::uint8_t> readAll() override { return {}; }
  void discardInput() override {}
  void setNotify(std::function<void(SerialEvent)>) override {}
  std::string deviceFor(std::int16_t) const override { return {}; }
};

/// A timer that keeps its settings and never fires.
class IdleTimer : public Timer {
 public:
  void setInterval(int ms) override { interval_ = ms; }
  int interval() const override { return interval_; }
  void start() override { active_ = true; }
  void stop() override { active_ = false; }
  bool isActive() const override { return active_; }

 private:
  int interval_ = 0;
  bool active_ = false;
};

class IdleTimerFactory : public TimerFactory {
 public:
  std::unique_ptr<Timer> create(std::function<void()>) override {
    return std::make_unique<IdleTimer>();
  }
};

/// A link fed with arbitrary bytes: it notifies, as the Qt link does, once
/// at least four are held; discarding empties what it holds.
class StreamLink : public IdleSerialLink {
 public:
  bool isOpen() const override { return true; }
  std::vector<std::uint8_t> readAll() override { return std::exchange(held, {}); }
  void discardInput() override { held.clear(); }
  void setNotify(std::function<void(SerialEvent)> handler) override { notify = std::move(handler); }
  void receive(std::span<const std::uint8_t> bytes) {
    held.insert(held.end(), bytes.begin(), bytes.end());
    if (held.size() >= 4 && notify) notify(SerialEvent::DataReceived);
  }
  std::vector<std::uint8_t> held;
  std::function<void(SerialEvent)> notify;
};

/// A link that always holds one frame, whose count the benchmark moves on.
class FrameLink : public IdleSerialLink {
 public:
  bool isOpen() const override { return true; }
  std::vector<std::uint8_t> readAll() override {
    ++count;
    const auto frame = encodeFrame({kGenerationBit, count});
    return {frame.begin(), frame.end()};
  }
  void setNotify(std::function<void(SerialEvent)> handler) override { notify = std::move(handler); }
  std::uint32_t count = 9446594;  // 6 MHz
  std::function<void(SerialEvent)> notify;
};

class IdleClock : public Clock {
 public:
  double now() override { return 0.0; }
  std::int64_t steadyMs() override { return 0; }
};

/// A clock the benchmark sets: `days` is what it reads.
class SetClock : public Clock {
 public:
  double now() override { return days; }
  std::int64_t steadyMs() override { return ms; }
  double days = 46023.5;
  std::int64_t ms = 0;
};

class IdleDialogs : public Dialogs {
 public:
  void message(std::string_view, std::string_view) override {}
  bool question(std::string_view, std::string_view) override { return false; }
  void notice(std::string_view, std::string_view) override {}
  bool showing() const override { return false; }
};

class IdleFiles : public FileLocations {
 public:
  std::string dataDir() const override { return "."; }
};

class IdleFileDialogs : public FileDialogs {
 public:
  std::optional<std::string> openFile(std::string_view, std::string_view) override { return {}; }
  std::optional<std::string> saveFile(std::string_view, std::string_view) override { return {}; }
};

/// Every call into the main window does nothing.
class IdleMainCalls : public MainWindowCalls {
 public:
  bool insertLayer() override { return true; }
  void showTab() override {}
  void showCurrentLayer() override {}
};

/// Lets no events run.
class IdlePump : public EventPump {
 public:
  void processPendingEvents() override {}
};

/// A data folder of its own under the temporary folder (TMPDIR), removed
/// with the object, holding the shipped material library.
class LibraryFolder : public FileLocations {
 public:
  LibraryFolder();
  ~LibraryFolder() override;
  LibraryFolder(const LibraryFolder&) = delete;
  LibraryFolder& operator=(const LibraryFolder&) = delete;
  std::string dataDir() const override { return dir_; }

 private:
  std::string dir_;
};

/// A main window's state and controls over idle services and the given canvases.
struct Platform {
  Platform(Canvas& thick, Canvas& rate) : ctx{state, controls, services(clock, thick, rate), {}} {}
  /// The idle services with another clock and canvases.
  MainServices services(Clock& withClock, Canvas& thick, Canvas& rate) {
    return {link, timers, withClock, dialogs, files, thick, rate, fileDialogs};
  }
  ProgramState state;
  MainControls controls = initialMainControls();
  IdleSerialLink link;
  IdleTimerFactory timers;
  IdleClock clock;
  IdleDialogs dialogs;
  IdleFiles files;
  IdleFileDialogs fileDialogs;
  MainContext ctx;
};

}  // namespace vzr::bench
