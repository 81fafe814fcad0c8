// vzr-sim: the simulated monitor as a program of its own.

#include <signal.h>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/version.h"
#include "io/file_io.h"
#include "runlog/run_log_format.h"
#include "sim/command_line.h"
#include "sim/pty_monitor.h"

namespace {

int run(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const auto cl = vzr::sim::parseCommandLine(args);
  if (!cl) {
    std::fprintf(stderr, "vzr-sim: %s\nTry 'vzr-sim --help'.\n", cl.failure().message.c_str());
    return 2;
  }
  if (cl->help) {
    std::fputs(vzr::sim::usageText().c_str(), stdout);
    return 0;
  }
  if (cl->version) {
    std::printf("vzr-sim %s\n", std::string(vzr::kVersion).c_str());
    return 0;
  }
  vzr::sim::MonitorOptions options = cl->monitor;
  if (!cl->replayFile.empty()) {
    const auto bytes = vzr::readFileBytes(cl->replayFile);
    if (!bytes) {
      std::fprintf(stderr, "vzr-sim: %s\n", bytes.failure().message.c_str());
      return 2;
    }
    auto points = vzr::readRunLog(*bytes);
    if (!points) {
      std::fprintf(stderr, "vzr-sim: %s: %s\n", cl->replayFile.c_str(),
                   points.failure().message.c_str());
      return 2;
    }
    options.replay =
        std::make_shared<const vzr::sim::Replay>(std::move(points).value(), cl->replayLeadIn);
  }

  // The signals are taken by sigtimedwait below; blocked before the serving
  // thread starts, so that thread inherits the mask and never receives them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  auto monitor = vzr::sim::PtyMonitor::create(options);
  if (!monitor) {
    std::fprintf(stderr, "vzr-sim: %s\n", monitor.failure().message.c_str());
    return 1;
  }
  auto& m = *monitor.value();
  m.start();

  std::string shown;
  const timespec tick{0, 100'000'000};
  for (;;) {
    // Without a link the device path changes with every new line; each new
    // one is printed on a line of its own.
    if (const std::string path = m.devicePath(); !path.empty() && path != shown) {
      std::printf("%s\n", path.c_str());
      std::fflush(stdout);
      shown = path;
    }
    if (sigtimedwait(&signals, nullptr, &tick) >= 0) break;
  }
  m.stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Expected failures come back as values; what still throws (memory, the
  // standard library) ends the program with its reason rather than abort.
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vzr-sim: %s\n", e.what());
    return 1;
  }
}
