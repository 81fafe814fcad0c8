#pragma once

namespace vzr {

struct MainContext;

/// "Новый проект": an empty program (counts 0, CUR_LAYER 1, SELROW 1,
/// STATUS_BYTE 0, every started mark and reached thickness cleared, the
/// layer slots reset by INIT_LAYERS), the table refreshed to the single label
/// "0", the plot scales 1 and RATE_SCALE 5 with Label18 "5", Text10 showing
/// KCAL again, and no current layer shown (showCurrentLayer: Text14 "0", no
/// material, the plots redrawn). Material names and geometric factors stay
/// in their slots; KCAL, the window title, the port and the run are not
/// touched. Refused, with a message and no change, while a run is active.
void newProject(MainContext& ctx);

}  // namespace vzr
