#include "gui/application.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSerialPortInfo>
#include <cstdio>
#include <cstdlib>

#include "app/main_layout.h"
#include "base/number_text.h"
#include "gui/qt_canvas.h"
#ifndef _WIN32
#include "sim/pty_monitor.h"
#endif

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

Application::Application(const CommandLine& options, std::string defaultDataDir)
    : options_(options),
      dataDir_(options.dataDir.empty() ? std::move(defaultDataDir) : std::string(options.dataDir)) {
}

Application::~Application() {
  // The library goes before the main window it calls, the core before the
  // services it uses, the monitor last.
  library_.reset();
  core_.reset();
  link_.reset();
  pacer_.reset();
  popups_.reset();
  view_.reset();
  snapshots_.reset();
  for (auto& c : canvases_) c.reset();
#ifndef _WIN32
  simulator_.reset();
#endif
}

Status Application::start() {
  std::map<int, std::string> ports = options_.ports;
  if (options_.simulate) {
#ifdef _WIN32
    // The simulated monitor lives on a pseudo-terminal, which Windows lacks.
    return Failure{0, "--simulate needs a pseudo-terminal, which Windows does not have"};
#else
    auto sim = sim::PtyMonitor::create(sim::MonitorOptions{});
    if (!sim) return sim.failure();
    simulator_ = std::move(sim).value();
    simulator_->start();
    ports[1] = simulator_->devicePath();
#endif
  }
#ifdef _WIN32
  constexpr bool kWindows = true;
#else
  constexpr bool kWindows = false;
#endif
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screenLogicalDpi();
  auto drawNow = [this] {
    if (view_) view_->render();
    if (library_) library_->render();
  };
  pacer_ = std::make_unique<RenderPacer>(
      [this] {
        bool changed = view_ && view_->render();
        if (library_ && library_->render()) changed = true;
        return changed;
      },
      RenderPacer::rateFor(screen ? screen->refreshRate() : 0.0));
  // Timers and frames ask for a drawing; the pacer draws at the pace a
  // person can read, however fast the line delivers.
  auto render = [this] {
    if (pacer_) pacer_->request();
  };
  // The machine's ports are listed only when a number without --port needs them.
  link_ = std::make_unique<QtSerialLink>(
      PortMap(PortMap::Lister(systemSerialPorts), ports, kWindows), render);
  timers_ = std::make_unique<QtTimerFactory>(render);
  dialogs_ = std::make_unique<QtDialogs>(nullptr, drawNow);
  files_ = std::make_unique<QtFileLocations>(dataDir_);
  // The plots' images exist before the window, at the size the window will
  // give them, so that start-up can draw the empty plots first.
  const TwipScale scale(dpi);
  const double dpr = screen ? screen->devicePixelRatio() : 1.0;
  for (int i = 0; i < 2; ++i) {
    const LayoutElement* e = findElement(i == 0 ? "pic1" : "pic2");
    canvases_[i] = std::make_unique<QtCanvas>(
        e->height, scale.rect(e->left, e->top, e->width, e->height).size(), dpr);
  }
  fileDialogs_ = std::make_unique<QtFileDialogs>(nullptr, drawNow);
  popups_ = std::make_unique<QtPopupMenus>(drawNow);
  MainServices services{*link_,  *timers_,      clock_,        *dialogs_,
                        *files_, *canvases_[0], *canvases_[1], *fileDialogs_};
  services.popup = popups_.get();
  snapshots_ = std::make_unique<QtPlotSnapshots>(*canvases_[0], *canvases_[1]);
  services.snapshots = snapshots_.get();
  services.bell = &bell_;
  services.poster = &poster_;
  core_ = std::make_unique<MainWindow>(state_, services);
  // The additions (run log files, live values) only when asked for; their
  // problems are told once the window stands.
  core_->setUpExtras(options_.extras);
  // Start-up first: its first request is on the line while the window is
  // built. A port message of start-up stands alone, not over a half-built
  // window.
  core_->startUp();
  view_ = std::make_unique<MainView>(dpi, std::array{canvases_[0].get(), canvases_[1].get()});
  dialogs_->setParent(view_.get());
  dialogs_->setKeepClear([view = view_.get()] { return view->watchedAreas(); });
  noticeKeys_ = std::make_unique<NoticeKeyGuard>(
      [dialogs = dialogs_.get()] { return dialogs->noticeStanding(); });
  fileDialogs_->setParent(view_.get());
  popups_->setView(view_.get());
  // The operator's actions in the library's windows are drawn at once, like
  // those of the main window.
  library_ =
      std::make_unique<LibraryHost>(state_, *core_, *dialogs_, *files_, dpi, view_.get(), drawNow);
  core_->context().library = library_.get();
  view_->attach(core_.get());
  view_->show();
  core_->tellExtrasProblems();
  // The offer to take the last layer program up again, over the standing window.
  core_->offerResume();
  return {};
}

void Application::endBySignal() {
  int status = 0;
  if (core_) {
    if (const Status st = core_->exit(ExitRequest::Signal); !st) {
      std::fprintf(stderr, "vzr: K = %s was not kept: %s\n", singleText(state_.KCAL).c_str(),
                   st.failure().message.c_str());
      status = 1;
    }
  }
  if (link_) link_->close();
  std::fflush(nullptr);
  // Now, even from inside a modal box's event loop: nobody is there to close it.
  std::_Exit(status);
}

}  // namespace vzr::gui
