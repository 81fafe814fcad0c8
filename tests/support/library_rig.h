#pragma once

#include <string>
#include <string_view>

#include "app/main_window.h"
#include "library/material_library_window.h"
#include "support/fakes.h"

namespace vzr::test {

/// A main window and a material library window over fakes, sharing the
/// program state, with the data folder in a temporary directory.
struct LibraryRig {
  LibraryRig() : p(dir.path()) {
    INIT_LAYERS(p.state);
    p.state.program.CUR_LAYER = 1;
    p.state.SCALE_THICK = p.state.SCALE_RATE = p.state.SCALE_TIME = 1;
    p.state.RATE_SCALE = 5.0F;
  }
  /// Writes the library file of the data folder.
  void library(std::string_view bytes) const { writeFile(libraryPath(), bytes); }
  std::string libraryPath() const { return dir.file("lib_material_vzr50.lmt"); }
  std::string libraryBytes() const { return readFile(libraryPath()); }

  TempDir dir;
  FakePlatform p;
  FakeEventPump pump;
  MainWindow main{p.state, p.services()};
  MaterialLibraryWindow lib{p.state, main, {p.dialogs, p.files, pump}};
  const LibraryControls& c = lib.controls();
  const ConfirmationControls& confirm = lib.confirmation();
};

/// A library file of `n` materials in 34-field blocks, every field quoted:
/// material k is named "m<k>", has density k + 0.5, Z factor k / 10 and the
/// text "f<k>.<j>" in its field j of 3..33.
std::string blockLibrary(int n);

/// The bytes of one 34-field block as above.
std::string materialBlock(int k);

}  // namespace vzr::test
