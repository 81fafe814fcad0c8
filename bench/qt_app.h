#pragma once

#include <QApplication>
#include <memory>

namespace vzr::bench {

/// The one QApplication of the benchmark process, made on first use (on the
/// offscreen platform unless QT_QPA_PLATFORM says otherwise). Every GUI
/// benchmark takes it from here: a second application object is an error.
/// The benchmarks' main ends it (endQtApp) before the process exits, while
/// Qt's own globals still stand.
std::unique_ptr<QApplication>& qtAppSlot();

inline QApplication& qtApp() {
  static int argc = 1;
  static char name[] = "vzr_bench";
  static char* argv[] = {name, nullptr};
  auto& app = qtAppSlot();
  if (!app) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QApplication>(argc, argv);
  }
  return *app;
}

/// Ends the application object, if there is one.
inline void endQtApp() {
  qtAppSlot().reset();
}

}  // namespace vzr::bench
