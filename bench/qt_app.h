#pragma once

#include <QApplication>

namespace vzr::bench {

/// The one QApplication of the benchmark process, made on first use (on the
/// offscreen platform unless QT_QPA_PLATFORM says otherwise). Every GUI
/// benchmark takes it from here: a second application object is an error.
inline QApplication& qtApp() {
  static int argc = 1;
  static char name[] = "vzr_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

}  // namespace vzr::bench
