#include <QApplication>
#include <QIcon>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/data_folder.h"
#include "app/folder_lock.h"
#include "base/application_title.h"
#include "base/version.h"
#include "gui/application.h"
#include "gui/data_location.h"
#include "gui/image_transfer.h"
#include "gui/qt_services.h"
#include "gui/signal_exit.h"
#include "gui/window_icon.h"

namespace {

int run(int argc, char* argv[]) {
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
  // Installed before the data folder is locked: a signal under the box that
  // refuses the folder ends the program as the box's OK would, and one under
  // the start-up port message ends it too.
  std::function<void()> whenSignalled = [] {
    std::fflush(nullptr);
    std::_Exit(1);
  };
  const vzr::gui::SignalExit onSignal([&whenSignalled] { whenSignalled(); });

  // Before any port, the Modbus port, the run log or the broker is opened: a
  // second program on the folder would fight the first for all of them, and
  // its exit would tell the first one's station offline.
  const vzr::FolderLock lock = vzr::lockDataFolder(data.dir);
  if (lock.state == vzr::FolderLockState::InUse) {
    const std::string refusal = vzr::folderInUseText(data.dir);
    std::fprintf(stderr, "vzr: %s\n", refusal.c_str());
    std::fflush(stderr);
    vzr::gui::QtDialogs(nullptr, {}).message(refusal, vzr::kApplicationTitle);
    return 1;
  }
  if (lock.state == vzr::FolderLockState::Unguarded)
    std::fprintf(stderr, "vzr: %s\n", lock.problem.c_str());

  vzr::gui::Application program(*options, data.dir);
  whenSignalled = [&program] { program.endBySignal(); };
  if (const vzr::Status st = program.start(); !st) {
    std::fprintf(stderr, "vzr: %s\n", st.failure().message.c_str());
    return 1;
  }
  return QApplication::exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  // Expected failures come back as values; what still throws (memory, the
  // standard library) ends the program with its reason rather than abort.
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vzr: %s\n", e.what());
    return 1;
  }
}
