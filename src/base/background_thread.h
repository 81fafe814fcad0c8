#pragma once

namespace vzr {

/// Marks the calling thread as background work for the scheduler, so that
/// waking it (a frame or a line handed over) never takes the processor from
/// the user-interface thread that woke it; threads it starts inherit that.
/// Does nothing where the platform has no such class.
void becomeBackgroundThread();

}  // namespace vzr
