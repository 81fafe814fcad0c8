// Arbitrary bytes as the material library file, loaded the way the first
// "Вставить" does it (the window created, the file read field by field with
// pending events let through after each), with two operator actions the
// input schedules in between; then a material is picked. Input: the call of
// the first action, its kind and row, the same for the second, the row
// picked at the end, then the file.
// Checks: the rows show exactly what the library holds, a failed load is the
// one box "FOLDER TRELWANIX NO FOUND LIB NO LOAD" and hides the window, no
// action in between ends the load half-done or reaches a row not yet read,
// and a pick inserts the material's values into the program.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "editor/layer_editing.h"
#include "library/library_load.h"
#include "library_fuzz_rig.h"

using vzr::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vzr::fuzz::Script script(data, size);
  vzr::fuzz::LibraryRig rig;
  for (int i = 0; i < 2; ++i) {
    const std::uint8_t call = script.byte();
    const std::uint8_t what = script.byte();
    rig.schedule(call, what, script.byte());
  }
  const int pick = script.byte() % 26;
  rig.putLibrary(script.rest());

  rig.main.layerMenuChosen(vzr::LayerMenuItem::inslayer);
  rig.checkRows();
  const auto& boxes = rig.p.fakes.dialogs.boxes;
  const vzr::LibraryState& st = rig.lib.library();
  check(boxes.size() <= 1, "more than one box for one load");
  check(rig.otherBoxes() == 0, "a box other than the load's");
  check(st.created, "the first show did not create the window");
  const bool failed = !boxes.empty() && boxes[0].text == vzr::kLibraryLoadFailed;
  if (failed) check(!rig.lib.controls().visible, "a failed load left the window shown");
  if (!failed && !boxes.empty()) {
    bool unusable = false;
    for (int k = 1; k <= st.LIB_COUNT; ++k)
      unusable = unusable || !vzr::libraryValuesUsable(rig.p.fakes.state, k);
    check(unusable, "values out of range told of a library without them");
  }

  // A pick inserts a layer with the material's values, unless the window or
  // the row is not there to be pressed.
  vzr::ProgramState& s = rig.p.fakes.state;
  const bool pressable = rig.lib.controls().visible && pick >= 1 && pick <= vzr::kLibraryRows &&
                         rig.lib.controls().Labn[static_cast<std::size_t>(pick)].visible;
  const int layers = s.program.LAYER_COUNT;
  const vzr::LayerRecord current = s.current();
  const std::size_t boxesBefore = boxes.size();
  rig.lib.namePressed(pick, vzr::MouseButton::Left);
  rig.checkRows();
  // A pick that cannot be taken (a value beyond the single range, a full
  // program) is told and changes no layer.
  const bool refused =
      pressable && (!vzr::libraryValuesUsable(s, pick) || layers >= vzr::kInsertLimit);
  if (refused) {
    check(boxes.size() == boxesBefore + 1, "a refused pick was not told");
    check(s.program.LAYER_COUNT == layers, "a refused pick inserted a layer");
    check(s.current().MATERIAL == current.MATERIAL && s.current().DENSITY == current.DENSITY &&
              s.current().ZFACTOR == current.ZFACTOR,
          "a refused pick changed the current layer");
  } else if (pressable) {
    const auto k = static_cast<std::size_t>(pick);
    const vzr::LayerRecord& l = s.current();
    check(l.MATERIAL == st.LIB_NAME[k], "the pick gave another name");
    check(l.DENSITY == s.LIB_DENSITY[k] && l.ZFACTOR == s.LIB_ZFACTOR[k],
          "the pick gave other values");
    check(s.program.LAYER_COUNT == layers + 1, "the pick did not insert one layer");
    check(!rig.lib.controls().visible, "the window stays after a pick");
  } else {
    check(s.program.LAYER_COUNT == layers, "a press on nothing inserted a layer");
  }
  vzr::fuzz::checkTable(s, rig.main.controls());
  return 0;
}
