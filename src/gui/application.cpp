#include "gui/application.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSerialPortInfo>

#include "gui/qt_canvas.h"
#include "sim/pty_monitor.h"

namespace vzr::gui {

std::vector<std::string> systemSerialPorts() {
  std::vector<std::string> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
    ports.push_back(info.systemLocation().toStdString());
  return ports;
}

double screenLogicalDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInch() : 96.0;
}

Application::Application(const CommandLine& options, std::string programDir)
    : options_(options),
      dataDir_(options.dataDir.empty() ? std::move(programDir) : options.dataDir) {}

Application::~Application() {
  // The library goes before the main window it calls, the core before the
  // services it uses, the monitor last.
  library_.reset();
  core_.reset();
  link_.reset();
  view_.reset();
  simulator_.reset();
}

Status Application::start() {
  std::map<int, std::string> ports = options_.ports;
  if (options_.simulate) {
    auto sim = sim::PtyMonitor::create(sim::MonitorOptions{});
    if (!sim) return sim.failure();
    simulator_ = std::move(sim).value();
    simulator_->start();
    ports[1] = simulator_->devicePath();
  }
#ifdef _WIN32
  constexpr bool kWindows = true;
#else
  constexpr bool kWindows = false;
#endif
  view_ = std::make_unique<MainView>(screenLogicalDpi());
  auto render = [this] {
    if (view_) view_->render();
    if (library_) library_->render();
  };
  link_ = std::make_unique<QtSerialLink>(PortMap(systemSerialPorts(), ports, kWindows), render);
  timers_ = std::make_unique<QtTimerFactory>(render);
  dialogs_ = std::make_unique<QtDialogs>(view_.get(), render);
  files_ = std::make_unique<QtFileLocations>(dataDir_);
  core_ = std::make_unique<MainWindow>(
      state_, MainServices{*link_, *timers_, clock_, *dialogs_, *files_, view_->plot(0)->canvas(),
                           view_->plot(1)->canvas()});
  library_ = std::make_unique<LibraryHost>(state_, *core_, *dialogs_, *files_, screenLogicalDpi(),
                                           view_.get(), render);
  core_->context().library = library_.get();
  view_->attach(core_.get());
  view_->show();
  core_->startUp();
  view_->render();
  return {};
}

}  // namespace vzr::gui
