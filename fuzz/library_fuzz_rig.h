#pragma once

// The two windows as the library targets drive them: the main window and the
// material library window over fakes, the library file in the scratch folder,
// and operator actions that the input schedules to run while the library
// window lets pending events through.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "base/number_text.h"
#include "fuzz_support.h"
#include "library/library_file.h"
#include "library/library_load.h"
#include "library/material_library_window.h"

namespace vzr::fuzz {

/// What an operator can do while the library window lets events through.
enum class Interleaved : std::uint8_t {
  None,
  Pick,      ///< a press on a name cell
  Select,    ///< a press on a density cell
  Show,      ///< "Вставить" in the main window's layer menu
  MoveUp,    ///< "вверх на позицию"
  MoveDown,  ///< "вниз на позицию"
  Icon,      ///< the collapse/expand icon
  Close,     ///< the window closed
  Accept,    ///< "Да" in the confirmation window
  kCount,
};

struct LibraryRig {
  LibraryRig() : p(scratchDir()) {
    ProgramState& s = p.fakes.state;
    INIT_LAYERS(s);
    s.program.NLAYER = s.program.LAYER_COUNT = 5;
    s.program.CUR_LAYER = 3;
    main.showTab();
    main.context().library = &lib;
  }
  /// The library file of the data folder holds `bytes`.
  std::string putLibrary(std::string_view bytes) { return putFile(kLibraryFileName, bytes); }
  /// Runs `what` on row `row` at the `call`-th time from now that the window
  /// lets events through (0: never).
  void schedule(std::uint8_t call, std::uint8_t what, std::uint8_t row) {
    if (call == 0) return;
    const auto kind = static_cast<Interleaved>(what % static_cast<int>(Interleaved::kCount));
    const int r = row % 26;  // rows 1..24, and two beyond them
    pump.at[pump.calls + call] = [this, kind, r] {
      const std::size_t before = p.fakes.dialogs.boxes.size();
      act(kind, r);
      for (std::size_t i = before; i < p.fakes.dialogs.boxes.size(); ++i) actionBoxes.push_back(i);
    };
  }
  void act(Interleaved kind, int row) {
    switch (kind) {
      case Interleaved::Pick:
        lib.namePressed(row, MouseButton::Left);
        break;
      case Interleaved::Select:
        lib.valuePressed(row, MouseButton::Left);
        break;
      case Interleaved::Show:
        main.layerMenuChosen(LayerMenuItem::inslayer);
        break;
      case Interleaved::MoveUp:
        lib.moveupChosen();
        break;
      case Interleaved::MoveDown:
        lib.movedownChosen();
        break;
      case Interleaved::Icon:
        lib.iconClicked();
        break;
      case Interleaved::Close:
        lib.closed();
        break;
      case Interleaved::Accept:
        lib.confirmationAccepted();
        break;
      case Interleaved::None:
      case Interleaved::kCount:
        break;
    }
  }

  /// The rows show what the library holds: rows 1..LIB_COUNT their name,
  /// and their values where shown; every row beyond them hidden.
  void checkRows() const {
    const LibraryState& st = lib.library();
    const LibraryControls& c = lib.controls();
    const ProgramState& s = p.fakes.state;
    check(st.LIB_COUNT >= 0 && st.LIB_COUNT <= kLibraryRows, "library count outside the rows");
    check(!st.busy && !st.loading, "the window stays busy");
    check(st.LIB_SEL >= 0 && st.LIB_SEL <= st.LIB_COUNT, "a selection beyond the rows");
    for (int k = 1; k <= kLibraryRows; ++k) {
      const auto uk = static_cast<std::size_t>(k);
      if (k > st.LIB_COUNT) {
        check(!c.Labn[uk].visible && !c.LabP[uk].visible && !c.LabZ[uk].visible,
              "a row beyond the library is shown");
        continue;
      }
      check(c.Labn[uk].visible && c.Labn[uk].text == st.LIB_NAME[uk], "a name cell");
      if (c.LabP[uk].visible) check(c.LabP[uk].text == singleText(s.LIB_DENSITY[uk]), "density");
      if (c.LabZ[uk].visible) check(c.LabZ[uk].text == singleText(s.LIB_ZFACTOR[uk]), "Z factor");
      check(!std::isnan(s.LIB_DENSITY[uk]) && !std::isnan(s.LIB_ZFACTOR[uk]), "a value NaN");
    }
    check(s.program.NLAYER >= 0 && s.program.NLAYER <= kMaxLayers, "count outside the slots");
    check(s.program.LAYER_COUNT >= 0 && s.program.LAYER_COUNT <= kMaxLayers, "table count");
  }
  /// Where the boxes from the `from`-th on stand, but those of the operator's
  /// action.
  std::vector<std::size_t> boxesSince(std::size_t from) const {
    std::vector<std::size_t> out;
    for (std::size_t i = from; i < p.fakes.dialogs.boxes.size(); ++i)
      if (std::find(actionBoxes.begin(), actionBoxes.end(), i) == actionBoxes.end())
        out.push_back(i);
    return out;
  }
  /// The boxes from the `from`-th on, but those of the operator's action, are
  /// at most one: the message that names the materials beyond the single
  /// range, which a whole load gives exactly when the library holds one.
  void checkRangeBoxOnly(std::size_t from) const {
    const auto& boxes = p.fakes.dialogs.boxes;
    const std::vector<std::size_t> load = boxesSince(from);
    check(load.size() <= 1, "more than one box for a whole load");
    bool unusable = false;
    for (int k = 1; k <= lib.library().LIB_COUNT; ++k)
      unusable = unusable || !libraryValuesUsable(p.fakes.state, k);
    check((load.size() == 1) == unusable, "values out of range told or not told");
    if (!load.empty())
      check(boxes[load[0]].text.starts_with(kLibraryValuesOutOfRange),
            "another box for a whole load");
  }
  /// Boxes other than the failed load's.
  int otherBoxes() const {
    int n = 0;
    for (const auto& b : p.fakes.dialogs.boxes)
      n += b.text != kLibraryLoadFailed && b.text.rfind(kLibraryValuesOutOfRange, 0) != 0;
    return n;
  }

  Platform p;
  test::FakeEventPump pump;
  std::vector<std::size_t> actionBoxes;  ///< the boxes the scheduled action gave
  MainWindow main{p.fakes.state, p.services()};
  MaterialLibraryWindow lib{p.fakes.state, main, {p.fakes.dialogs, p.fakes.files, pump}};
};

}  // namespace vzr::fuzz
