#include <QApplication>
#include <QIcon>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/data_folder.h"
#include "base/version.h"
#include "gui/application.h"
#include "gui/data_location.h"
#include "gui/image_transfer.h"
#include "gui/signal_exit.h"
#include "gui/window_icon.h"

int main(int argc, char* argv[]) {
  // The command line is read before the toolkit starts, so that a bad
  // option, --help and a missing display are answered on the console
  // without a display.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const auto options = vzr::parseCommandLine(args);
  if (!options) {
    std::fprintf(stderr, "vzr: %s\n", options.failure().message.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(vzr::commandLineHelp().c_str(), stdout);
    return 0;
  }
  if (options->version) {
    std::fputs(vzr::versionText().c_str(), stdout);
    return 0;
  }
  const auto env = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  };
  if (const auto why = vzr::missingDisplay(*options, env)) {
    std::fprintf(stderr, "vzr: %s\n", why->c_str());
    return 2;
  }

  vzr::gui::chooseImageTransfer();
  QApplication app(argc, argv);
  // The name gives the per-user data folder (~/.local/share/vzr, %APPDATA%/vzr)
  // and ties the window to its menu entry.
  QCoreApplication::setApplicationName("vzr");
  QCoreApplication::setApplicationVersion(QString::fromUtf8(vzr::kVersion.data()));
  QGuiApplication::setDesktopFileName("ru.vzr50.vzr");
  QApplication::setWindowIcon(vzr::gui::iconReadOnDemand(":/icons/ru.vzr50.vzr-256.png"));
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  vzr::gui::installFontSubstitutes();

  const vzr::PreparedDataFolder data =
      vzr::prepareDataFolder(vzr::planDataFolder(vzr::gui::platformDataFolderFacts(
          options->dataDir, std::string(vzr::kInstalledDataFromProgram))));
  if (!data.problem.empty())
    std::fprintf(
        stderr,
        "vzr: the per-user data folder cannot be used (%s); the data files are read from %s\n",
        data.problem.c_str(), data.dir.c_str());
  vzr::gui::Application program(*options, data.dir);
  // Installed before start-up: a signal under the start-up port message ends
  // the program too.
  const vzr::gui::SignalExit onSignal([&program] { program.endBySignal(); });
  if (const vzr::Status st = program.start(); !st) {
    std::fprintf(stderr, "vzr: %s\n", st.failure().message.c_str());
    return 1;
  }
  return QApplication::exec();
}
