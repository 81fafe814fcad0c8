#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "app/main_window.h"
#include "editor/table_view.h"
#include "support/fakes.h"

namespace vzr::test {

// A started window on port 1 with a program of layers of threshold 1000 Å.
struct RunWindow {
  FakePlatform p;
  MainWindow w{p.state, p.services()};
  ProgramState& s = p.state;
  const MainControls& c = w.controls();

  /// `dataDir`: the data folder (the crystal history is written there once
  /// the additions are set up).
  explicit RunWindow(std::string dataDir = "/nonexistent") : p(std::move(dataDir)) {
    w.startUp();
    program(3, 1);
  }
  void program(int n, int current) {
    s.program.LAYER_COUNT = s.program.NLAYER = static_cast<std::int16_t>(n);
    s.program.CUR_LAYER = static_cast<std::int16_t>(current);
    for (int k = 1; k <= n; ++k) s.program.layer(k).THRESHOLD = 1000;
    SHOWTAB(w.context());
  }
  void page(int index) { scrollChanged(w.context(), index); }
  Timer& timer5() { return *w.context().timers.Timer5; }
  const Control& label(int r) const { return c.Labeln[std::size_t(r)]; }
  const Control& cell(int r) const { return c.tabthick[std::size_t(r)]; }

  // Everything a refused toggle must leave as it was.
  struct Snapshot {
    std::int16_t running;
    Flag measuring;
    double freqRef, tStart, tAccum, tElapsed;
    std::int32_t takt;
    bool timer5;
    Control button, live, threshold;
    RowControls labels, cells;
    std::array<Flag, kMaxLayers + 1> started;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
  };
  Snapshot snapshot() {
    Snapshot v{s.RUNNING,   s.MEASHUREMENT, s.FREQ_REF,          s.T_START,  s.T_ACCUM,
               s.T_ELAPSED, s.TAKT_GO,      timer5().isActive(), c.Command1, c.Text16,
               c.Text17,    c.Labeln,       c.tabthick,          {}};
    for (int k = 0; k <= kMaxLayers; ++k) v.started[std::size_t(k)] = s.program.layer(k).STARTED;
    return v;
  }
};

}  // namespace vzr::test
