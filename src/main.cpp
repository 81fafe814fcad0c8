#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <csignal>
#include <cstdio>
#include <string_view>

#include "app/command_line.h"
#include "gui/application.h"

namespace {

int signalPipe[2] = {-1, -1};

void onTerminate(int) {
  const char byte = 1;
  (void)!::write(signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM (Ctrl+C, a logout) close the window like the exit
// command, so the exit sequence still keeps the calibration coefficient.
void closeOnTerminate(QWidget& window) {
  if (::pipe(signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
    char byte = 0;
    (void)!::read(signalPipe[0], &byte, 1);
    window.close();
  });
  struct sigaction sa {};
  sa.sa_handler = onTerminate;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace

int main(int argc, char* argv[]) {
  // --help needs no display, so it is answered before Qt starts.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
      std::fputs(vzr::commandLineHelp().c_str(), stdout);
      return 0;
    }
  }
  QApplication app(argc, argv);  // takes Qt's own options (-platform, ...) out of argv
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  vzr::gui::installFontSubstitutes();

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const auto options = vzr::parseCommandLine(args);
  if (!options) {
    std::fprintf(stderr, "vzr: %s\n", options.failure().message.c_str());
    return 2;
  }

  vzr::gui::Application program(*options, QCoreApplication::applicationDirPath().toStdString());
  if (const vzr::Status st = program.start(); !st) {
    std::fprintf(stderr, "vzr: %s\n", st.failure().message.c_str());
    return 1;
  }
  closeOnTerminate(program.view());
  return QApplication::exec();
}
