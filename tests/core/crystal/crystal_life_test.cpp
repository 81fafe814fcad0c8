// The crystal's history in the tooltip: a new crystal told from noise, runs
// and a stopped crystal on the virtual clock, the layers and the thickness
// counted on it, and the warning that a layer may not fit in its life.
#include "crystal/crystal_life.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "support/fakes.h"

namespace vzr {
namespace {

// The defaults: blank 6 MHz, end of life 5 MHz, margin 20 kHz. The band of a
// new crystal is 5980000..6020000 Hz; a crystal has fallen below 5975000 Hz.
struct Life {
  explicit Life(CrystalHistory history) : life(label, CrystalLifeSettings{}, history) {}

  struct Span {
    double hz;
    int ms;  // frames every 100 ms for this long
    bool oscillating = true;
    bool running = false;
  };
  void play(std::initializer_list<Span> spans) {
    for (const Span& s : spans) {
      for (int t = 0; t < s.ms; t += 100) {
        frame(s.hz, s.oscillating, s.running);
        time.advance(100);
      }
    }
  }
  void frame(double hz, bool oscillating = true, bool running = false,
             std::optional<StartNeeds> needs = std::nullopt) {
    FrameReport f;
    f.frequencyHz = hz;
    f.oscillating = oscillating;
    f.running = running;
    f.layer = 3;
    f.steadyMs = time.steadyMs();
    f.startNeeds = needs;
    life.frameDecoded(f);
  }

  Control label;
  test::VirtualTime time;
  CrystalLife life;
};

const CrystalHistory kWorn{7, 15000.0, true};

TEST(NewCrystal, IsTakenOnlyOutsideARunAfterAStableRiseToTheBlank) {
  using S = Life::Span;
  struct Case {
    const char* name;
    std::vector<S> spans;
    bool isNew;
  } cases[] = {
      {"a crystal put in", {{5500000.0, 1000}, {5995000.0, 3100}}, true},
      {"just below the blank by the margin", {{5980000.0, 3100}}, true},
      {"above the blank by the margin", {{6020000.0, 3100}}, true},
      {"held not long enough", {{5995000.0, 2900}, {5500000.0, 1000}}, false},
      {"a burst of noise", {{5500000.0, 1000}, {5999000.0, 300}, {5500000.0, 5000}}, false},
      {"noise in and out of the band",
       {{5995000.0, 2000}, {5979000.0, 100}, {5995000.0, 2000}, {5500000.0, 100}},
       false},
      {"too far above the blank", {{6021000.0, 5000}}, false},
      {"a rise during a run, kept after it",
       {{5995000.0, 5000, true, true}, {5995000.0, 5000}},
       false},
      {"a stopped crystal", {{0.0, 5000, false}}, false},
      {"no oscillation at the blank's count", {{5995000.0, 5000, false}}, false},
      {"oscillating at 0 Hz", {{0.0, 5000}}, false},
      {"a stop of oscillation restarts the wait",
       {{5995000.0, 2000}, {5995000.0, 100, false}, {5995000.0, 2900}},
       false},
      {"a crystal put in after the old one stopped", {{0.0, 2000, false}, {5995000.0, 3100}}, true},
      {"a run's rise, then a change",
       {{5995000.0, 500, true, true}, {0.0, 500, false}, {5995000.0, 3100}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Life t(kWorn);
    for (const S& s : c.spans) t.play({s});
    EXPECT_EQ(t.life.history() == CrystalHistory{}, c.isNew);
    if (!c.isNew) {
      EXPECT_EQ(t.life.history().layers, kWorn.layers);
      EXPECT_EQ(t.life.history().depositedA, kWorn.depositedA);
    }
  }
}

TEST(NewCrystal, MustHaveFallenFirstSoThatNoiseAtTheEdgeKeepsTheCounts) {
  // A crystal taken as new with a few layers on it: it has not yet fallen
  // below the band by a quarter of the margin.
  Life t({2, 3000.0, false});
  t.play({{5978000.0, 3000}, {5981000.0, 5000}, {5976000.0, 1000}, {5999000.0, 5000}});
  EXPECT_EQ(t.life.history(), (CrystalHistory{2, 3000.0, false}));
  // Once it has fallen, the same rise is a new crystal.
  t.play({{5974999.0, 100}});
  EXPECT_TRUE(t.life.history().fallen);
  t.play({{5999000.0, 3100}});
  EXPECT_EQ(t.life.history(), CrystalHistory{});
}

TEST(CrystalCounts, LayersFromZeroAndWhatEachRunDeposited) {
  Life t({4, 1000.5, true});
  const auto start = [&](bool fresh, double a) {
    RunStartReport r;
    r.fresh = fresh;
    r.thicknessA = a;
    t.life.runStarted(r);
  };
  const auto stop = [&](double a) {
    RunStopReport r;
    r.thicknessA = a;
    t.life.runStopped(r);
  };
  t.frame(5500000.0);
  start(true, 0.0);
  FrameReport during;
  during.frequencyHz = 5499000.0;
  during.oscillating = during.running = true;
  during.thicknessA = 250.75;
  t.life.frameDecoded(during);  // the run's deposit so far is shown
  EXPECT_NE(t.label.tooltip.find("Всего на кварце: слоёв 5, нанесено 1251 Å"), std::string::npos)
      << t.label.tooltip;
  stop(400.0);
  start(false, 400.0);  // the same layer goes on: no new layer
  stop(900.0);
  start(true, 0.0);
  stop(-5.0);  // a thickness below the start adds nothing
  EXPECT_EQ(t.life.history().layers, 6);
  EXPECT_DOUBLE_EQ(t.life.history().depositedA, 1000.5 + 400.0 + 500.0);
  EXPECT_EQ(t.label.tooltip,
            "Ресурс кварца: 49 %\nСлоёв на кварце с запуска программы: 2\n"
            "Всего на кварце: слоёв 6, нанесено 1900 Å");
}

TEST(CrystalLifeWarning, WhenTheThresholdLiesBelowTheEndOfLife) {
  // The layer reaches its threshold at thresholdHz; the crystal is at
  // 5100000 Hz, 100000 Hz above the end of its life.
  struct Case {
    const char* name;
    StartNeeds needs;
    bool oscillating;
    const char* line;  // the warning, or none
  } cases[] = {
      {"fits", {63840.0, 5040000.0}, true, nullptr},
      {"fits to the hertz", {1.0, 5000000.0}, true, nullptr},
      {"does not fit",
       {675000.0, 4500000.0},
       true,
       "Ресурса кварца может не хватить на слой 3:\nдо порога 675000 Å — это 600000 Гц, а до "
       "конца ресурса осталось 100000 Гц"},
      {"rounded up: what is needed, down: what is left",
       {1234.2, 4999999.4},
       true,
       "Ресурса кварца может не хватить на слой 3:\nдо порога 1235 Å — это 100001 Гц, а до "
       "конца ресурса осталось 100000 Гц"},
      {"not reached above 0 Hz",
       {300000.0, 0.0},
       true,
       "Ресурса кварца может не хватить на слой 3:\nдо порога 300000 Å — это больше 5100000 Гц, "
       "а до конца ресурса осталось 100000 Гц"},
      {"no oscillation: nothing to go by", {675000.0, 4500000.0}, false, nullptr},
      // A layer reached -6E+38 Å with a density of 1E-38: beyond any integer.
      {"a thickness to go beyond any integer",
       {6.0e38, 0.0},
       true,
       "Ресурса кварца может не хватить на слой 3:\nдо порога "
       "600000000000000024271790803693365886976 Å — это больше 5100000 Гц, а до конца ресурса "
       "осталось 100000 Гц"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Life t({});
    t.frame(5100000.0);
    t.frame(5100000.0, c.oscillating, false, c.needs);
    const std::string head = std::string("Ресурс кварца: 10 %") +
                             (c.oscillating ? "" : " (нет генерации)") +
                             "\nСлоёв на кварце с запуска программы: 0\nВсего на кварце: слоёв "
                             "0, нанесено 0 Å";
    EXPECT_EQ(t.label.tooltip, c.line ? head + "\n" + c.line : head);
  }
  // A run start takes the warning away; the run's frames carry none.
  Life t({});
  t.frame(5100000.0, true, false, StartNeeds{675000.0, 4500000.0});
  t.life.runStarted({});
  EXPECT_EQ(t.label.tooltip.find("не хватить"), std::string::npos);
}

}  // namespace
}  // namespace vzr
