#include <QApplication>
#include <QStyleFactory>
#include <cstdio>

#include "app/command_line.h"
#include "gui/application.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  vzr::gui::installFontSubstitutes();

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

  vzr::gui::Application program(*options, QCoreApplication::applicationDirPath().toStdString());
  if (const vzr::Status st = program.start(); !st) {
    std::fprintf(stderr, "vzr: %s\n", st.failure().message.c_str());
    return 1;
  }
  return QApplication::exec();
}
