#pragma once

#include <QString>
#include <memory>

#include "gui/application.h"
#include "gui/main_view.h"

namespace vzr::test {

/// The whole program, started on its built-in simulated monitor, with its
/// data folder in `dataDir`, as the GUI tests drive it; null when it could
/// not start.
inline std::unique_ptr<gui::Application> startSimulated(const QString& dataDir) {
  gui::installFontSubstitutes();
  CommandLine cl;
  cl.simulate = true;
  cl.dataDir = dataDir.toStdString();
  auto app = std::make_unique<gui::Application>(cl, cl.dataDir);
  if (!app->start().ok()) return nullptr;
  return app;
}

}  // namespace vzr::test
