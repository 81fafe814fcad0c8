#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "state/program_state.h"
#include "window/library_controls.h"
#include "window/services.h"
#include "window/window_calls.h"

namespace vzr {

/// Slots of the library's name array (1..100); only 1..kLibraryRows are used.
inline constexpr int kLibNameSlots = 100;

/// An editing command waiting for the operator's answer in the confirmation window.
enum class LibraryEdit { None, Insert, Delete, Correct };

/// The material an editing command was given for: the prompt names it.
struct PendingEdit {
  LibraryEdit kind = LibraryEdit::None;
  int position = 0;  ///< 1..LIB_COUNT
  std::string name;  ///< LIB_NAME(position) when the command was chosen
};

/// The library window's own state (the density and Z-factor arrays are
/// shared and live in ProgramState).
struct LibraryState {
  std::array<std::string, kLibNameSlots + 1> LIB_NAME{};  ///< names, entry i shown in row i
  std::int16_t LIB_COUNT = 0;                             ///< materials read by the last load
  bool EXPANDED = false;                                  ///< state of the collapse/expand icon
  std::int16_t LIB_SEL = 0;  ///< material the editing commands act on; 0: none
  bool created = false;      ///< the window has been shown once (and the library loaded)
  /// A load, or a rewrite of the file and its reload, is running; events
  /// handled meanwhile cannot start another.
  bool busy = false;
  /// The rows are being filled: only rows whose next row has begun are complete.
  bool loading = false;
  PendingEdit pending;
};

/// The platform services the library window uses.
struct LibraryServices {
  Dialogs& dialogs;
  FileLocations& files;
  EventPump& events;
};

/// What every handler of the library window works on: the shared program
/// state, the window's own state and controls, its confirmation window, the
/// services and the calls into the main window.
struct LibraryContext {
  ProgramState& s;
  LibraryState& lib;
  LibraryControls& c;
  ConfirmationControls& confirm;
  LibraryServices svc;
  MainWindowCalls& main;
};

}  // namespace vzr
