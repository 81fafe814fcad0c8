#pragma once

namespace vzr {

struct MainContext;

/// Empties the run log and the stored run time: TAKT_GO, T_ACCUM and
/// T_ELAPSED become 0, so the next run samples from 1 and its elapsed time
/// counts from 00:00, and a full log will be reported again. The left-click
/// selection of a layer calls it; the plots are redrawn by the caller.
void clearRunLog(MainContext& ctx);

}  // namespace vzr
