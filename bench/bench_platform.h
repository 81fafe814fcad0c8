#pragma once

#include <memory>
#include <string>

#include "app/main_context.h"

namespace vzr::bench {

/// Services that do nothing: the handlers measured here touch only the state,
/// the controls and the two canvases.
class IdleSerialLink : public SerialLink {
 public:
  void setPortNumber(std::int16_t) override {}
  Status setSettings(std::string_view) override { return {}; }
  void setBinaryInput(bool) override {}
  Status open() override { return {}; }
  void close() override {}
  bool isOpen() const override { return false; }
  void write(std::span<const std::uint8_t>) override {}
  std::vector<std::uint8_t> readAll() override { return {}; }
  void discardInput() override {}
  void setNotify(std::function<void(int)>) override {}
  std::string deviceFor(std::int16_t) const override { return {}; }
};

class IdleTimerFactory : public TimerFactory {
 public:
  std::unique_ptr<Timer> create(std::function<void()>) override { return nullptr; }
};

class IdleClock : public Clock {
 public:
  double now() override { return 0.0; }
};

class IdleDialogs : public Dialogs {
 public:
  void message(std::string_view, std::string_view) override {}
};

class IdleFiles : public FileLocations {
 public:
  std::string dataDir() const override { return "."; }
};

class IdleCanvas : public Canvas {
 public:
  void clear() override {}
  void setPenWidth(int) override {}
  void fillRect(float, float, float, float, Rgb) override {}
  void line(float, float, float, float, Rgb) override {}
  void point(float, float, Rgb) override {}
};

/// A main window's state and controls over idle services and the given canvases.
struct Platform {
  Platform(Canvas& thick, Canvas& rate)
      : ctx{state, controls, {link, timers, clock, dialogs, files, thick, rate}, {}} {}
  ProgramState state;
  MainControls controls = initialMainControls();
  IdleSerialLink link;
  IdleTimerFactory timers;
  IdleClock clock;
  IdleDialogs dialogs;
  IdleFiles files;
  MainContext ctx;
};

}  // namespace vzr::bench
