/*
 * Checks the plot mappings first as plain arithmetic, then the drawing built on them. xOf, yThick
 * and yRate turn a sample number, a thickness and a rate into plot coordinates, where y grows
 * downwards: 2400 is the zero level and 0 the top. The drawing tests set logs, scales and layer
 * data in a fake platform's state, call SHOWPLOTS for a full redraw or drawSample for one sample,
 * and read back what two recording canvases received. pic1 takes the thickness trace and pic2 the
 * rate trace. The canvases keep their history across redraws, so a test that draws repeatedly
 * clears it or counts the total.
 */
#include "plots/plots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "support/fakes.h"

namespace vzr {
namespace {

using Op = test::RecordingCanvas::Op;

// A sample is 16 units wide divided by the time scale, and a scale below 1 counts as 1: sample 450
// at scale 2 gives 16 * 450 / 2 = 3600, while sample 7 gives 112 at scales 0 and -3 alike.
TEST(PlotMapping, TimeAxis) {
  struct Case {
    int i;
    int scale;
    double x;
  } cases[] = {
      {1, 1, 16.0},         {300, 1, 4800.0}, {450, 2, 3600.0}, {10000, 34, 160000.0 / 34},
      {10000, 1, 160000.0}, {7, 0, 112.0},    {7, -3, 112.0},   {32767, 1, 524272.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.i) + " at scale " + std::to_string(c.scale));
    EXPECT_DOUBLE_EQ(xOf(c.i, c.scale), c.x);
  }
  EXPECT_NEAR(xOf(10000, 34), 4705.88, 0.01);
}

// The level is 2400 - 1920 * (v / thr) / scale, so a value at its threshold lies at 480 on scale 1
// and 1250 of 1000 just reaches the top edge. Levels are not clamped: 3000 of 1000 gives -3360,
// above the plot.
TEST(PlotMapping, ThicknessLevel) {
  struct Case {
    double v;
    int thr;
    int scale;
    double y;
  } cases[] = {
      {500, 1000, 1, 1440},   {1000, 1000, 1, 480},   {1250, 1000, 1, 0},    {0, 1000, 1, 2400},
      {-4, 1000, 1, 2407.68}, {1000, 2000, 1, 1440},  {1000, 1000, 2, 1440}, {1000, 1000, 0, 480},
      {-500, -1000, 1, 1440}, {3000, 1000, 1, -3360},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.v) + " of " + std::to_string(c.thr));
    const auto y = yThick(c.v, c.thr, c.scale);
    ASSERT_TRUE(y.has_value());
    EXPECT_NEAR(*y, c.y, 1e-9);
  }
  // A zero threshold gives no level at all, even for a zero value, so callers must test the
  // optional before they draw.
  EXPECT_FALSE(yThick(500, 0, 1).has_value());
  EXPECT_FALSE(yThick(0, 0, 1).has_value());
  EXPECT_FALSE(yThick(std::numeric_limits<double>::quiet_NaN(), 1000, 1).has_value());
}

// The level is 2400 - 1200 * (v / rateScale) / scale, so a rate equal to rateScale lies at
// mid-height, 1200, and twice that rate reaches the top.
TEST(PlotMapping, RateLevel) {
  struct Case {
    double v;
    double rateScale;
    int scale;
    double y;
  } cases[] = {
      {5, 5, 1, 1200}, {2.5, 5, 1, 1800}, {10, 5, 1, 0},   {0, 5, 1, 2400},
      {1, 1, 1, 1200}, {5, 5, 2, 1800},   {5, 5, 0, 1200}, {-5, 5, 1, 3600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.v) + " at " + std::to_string(c.rateScale));
    const auto y = yRate(c.v, c.rateScale, c.scale);
    ASSERT_TRUE(y.has_value());
    EXPECT_NEAR(*y, c.y, 1e-9);
  }
  EXPECT_FALSE(yRate(5, 0, 1).has_value());
  EXPECT_FALSE(yRate(std::numeric_limits<double>::infinity(), 5, 1).has_value());
  EXPECT_FALSE(yRate(5, std::numeric_limits<double>::quiet_NaN(), 1).has_value());
}

// A one-layer program as start-up and a first selection leave it.
class Plots : public ::testing::Test {
 protected:
  // With threshold 1000 and rate scale 5, thickness 1000 maps to 480 and rate 5 to 1200; the
  // expected coordinates in the tests below rest on these values.
  Plots() {
    INIT_LAYERS(p.state);
    p.state.program.NLAYER = p.state.program.LAYER_COUNT = 1;
    p.state.program.CUR_LAYER = 1;
    p.state.program.layer(1).THRESHOLD = 1000;
    p.state.SCALE_THICK = p.state.SCALE_RATE = p.state.SCALE_TIME = 1;
    p.state.RATE_SCALE = 5.0F;
  }
  // Picks the recorded operations of one kind and one exact colour, in drawing order; 'p' is a
  // point and 'l' a line.
  static std::vector<Op> ofKind(const test::RecordingCanvas& pic, char kind, Rgb colour) {
    std::vector<Op> out;
    std::copy_if(pic.ops.begin(), pic.ops.end(), std::back_inserter(out),
                 [&](const Op& op) { return op.kind == kind && op.colour == colour; });
    return out;
  }
  static std::vector<Op> points(const test::RecordingCanvas& pic) {
    return ofKind(pic, 'p', Rgb{255, 255, 0});
  }
  static std::vector<Op> red(const test::RecordingCanvas& pic) {
    return ofKind(pic, 'l', Rgb{255, 0, 0});
  }
  // Calls after the frame (clear, fill and the 18 grid lines).
  static std::vector<std::string> afterFrame(const test::RecordingCanvas& pic) {
    // The clamp to the number of calls keeps the iterator in range when less than a whole frame
    // was recorded; the result is then empty.
    return {pic.calls.begin() + std::min<std::ptrdiff_t>(20, std::ssize(pic.calls)),
            pic.calls.end()};
  }

  // Must stay declared before ctx, whose initialiser uses it, since members are initialised in
  // order of declaration.
  test::FakePlatform p;
  MainContext ctx{p.state, p.controls, p.services(), {}};
};

TEST_F(Plots, FrameOfBothPlots) {
  p.pic1.calls.push_back("old drawing");
  p.pic2.calls.push_back("old drawing");
  // Without layers there is no red reference line, so the frame is all that gets drawn.
  p.state.program.NLAYER = 0;
  SHOWPLOTS(ctx);
  std::vector<std::string> frame = {"clear", "fill 0 0 4800 2450 #181818"};
  for (int x : {0, 960, 1920, 2880, 3840, 4800, 5760})
    frame.push_back("line " + std::to_string(x) + " 0 " + std::to_string(x) + " 2400 #3c3ca0 w1");
  for (int y : {0, 240, 480, 720, 960, 1200, 1440, 1680, 1920, 2160, 2400})
    frame.push_back("line 0 " + std::to_string(y) + " 4800 " + std::to_string(y) + " #3c3ca0 w1");
  for (const auto* pic : {&p.pic1, &p.pic2}) {
    // Skips the "old drawing" entry put in beforehand; what follows it must begin with the clear.
    const std::vector<std::string> drawn(pic->calls.begin() + 1, pic->calls.end());
    EXPECT_EQ(drawn, frame);
    // The grid is drawn at width 1, but the redraw leaves the pen at 2. A later drawSample uses
    // the width it finds.
    EXPECT_EQ(pic->width, 2);
  }
}

TEST_F(Plots, ReferenceLinesNeedCurrentLayerThresholdAndLayers) {
  struct Case {
    const char* name;
    std::int16_t curLayer;
    std::int16_t thr;
    std::int16_t nlayer;
    bool red;
  } cases[] = {
      {"all set", 1, 1000, 1, true},           {"negative threshold", 1, -20, 1, true},
      {"no current layer", 0, 1000, 1, false}, {"zero threshold", 1, 0, 1, false},
      {"no layers", 1, 1000, 0, false},        {"a current layer past the last", 2, 1000, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Lines of the previous case would otherwise be counted again, as a redraw does not empty the
    // record.
    p.pic1.ops.clear();
    p.pic2.ops.clear();
    p.state.program.CUR_LAYER = c.curLayer;
    p.state.program.NLAYER = c.nlayer;
    p.state.program.layer(0).THRESHOLD = c.thr;  // the slot a zero CUR_LAYER reads
    p.state.program.layer(1).THRESHOLD = c.thr;
    p.state.program.layer(2).THRESHOLD = c.thr;  // what a removed last layer leaves in its slot
    SHOWPLOTS(ctx);
    const auto r1 = red(p.pic1);
    const auto r2 = red(p.pic2);
    ASSERT_EQ(r1.size(), c.red ? 1U : 0U);
    ASSERT_EQ(r2.size(), c.red ? 1U : 0U);
    if (!c.red) continue;
    // The line marks the threshold itself, a ratio of 1, so it lies at 2400 - 1920 = 480 for
    // thresholds 1000 and -20 alike.
    EXPECT_EQ(r1[0].y1, 480.0F);
    EXPECT_EQ(r1[0].y2, 480.0F);
    EXPECT_EQ(r1[0].x2, 4800.0F);
    EXPECT_EQ(r1[0].width, 3);
    EXPECT_EQ(r2[0].y1, 1200.0F);
    EXPECT_EQ(r2[0].width, 3);
  }
}

// Scale 2 halves the thickness line's height above zero, 2400 - 1920 / 2 = 1440. The rate plot's
// line stays at 1200 although SCALE_RATE is 2 as well.
TEST_F(Plots, ThickReferenceLineFollowsTheThicknessScale) {
  p.state.SCALE_THICK = 2;
  p.state.SCALE_RATE = 2;
  SHOWPLOTS(ctx);
  EXPECT_EQ(red(p.pic1).at(0).y1, 1440.0F);
  EXPECT_EQ(red(p.pic2).at(0).y1, 1200.0F);
}

// Sample 1 gets no point and serves as the start of sample 2's connector. Connectors are vertical,
// at the new sample's x: thickness 500 then 1000 gives levels 1440 and 480, joined at x = 32. The
// thickness connector runs from the new level to the old and the rate connector from old to new,
// and the compared text depends on that direction.
TEST_F(Plots, RedrawDrawsSamplesFromTheSecondOn) {
  p.state.TAKT_GO = 3;
  p.state.THICK_LOG[1] = 500;
  p.state.THICK_LOG[2] = 1000;
  p.state.THICK_LOG[3] = 1250;
  p.state.RATE_LOG[1] = 5.0F;
  p.state.RATE_LOG[2] = 2.5F;
  p.state.RATE_LOG[3] = 10.0F;
  SHOWPLOTS(ctx);
  EXPECT_EQ(afterFrame(p.pic1), (std::vector<std::string>{
                                    "line 0 480 4800 480 #ff0000 w3",
                                    "point 32 480 #ffff00 w2",
                                    "line 32 480 32 1440 #fafa00 w2",
                                    "point 48 0 #ffff00 w2",
                                    "line 48 0 48 480 #fafa00 w2",
                                }));
  EXPECT_EQ(afterFrame(p.pic2), (std::vector<std::string>{
                                    "line 0 1200 4800 1200 #ff0000 w3",
                                    "point 32 1800 #ffff00 w2",
                                    "line 32 1200 32 1800 #ffff00 w2",
                                    "point 48 0 #ffff00 w2",
                                    "line 48 1800 48 0 #ffff00 w2",
                                }));
}

TEST_F(Plots, NoSamplesBeforeTheSecond) {
  p.state.THICK_LOG[1] = 700;
  p.state.RATE_LOG[1] = 3.0F;
  for (int takt : {0, 1, -5}) {
    SCOPED_TRACE(takt);
    p.pic1.ops.clear();
    p.pic2.ops.clear();
    p.state.TAKT_GO = takt;
    SHOWPLOTS(ctx);
    EXPECT_TRUE(points(p.pic1).empty());
    EXPECT_TRUE(points(p.pic2).empty());
    // This slightly darker yellow is the thickness connectors' colour, which tells them apart from
    // the points.
    EXPECT_TRUE(ofKind(p.pic1, 'l', Rgb{250, 250, 0}).empty());
  }
}

TEST_F(Plots, SamplesLieOnTheWidenedTimeAxis) {
  struct Case {
    int takt;
    std::int16_t scale;
    float lastX;
  } cases[] = {{450, 2, 3600.0F}, {10000, 34, static_cast<float>(160000.0 / 34)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.takt);
    p.pic1.ops.clear();
    p.pic2.ops.clear();
    p.state.TAKT_GO = c.takt;
    p.state.SCALE_TIME = c.scale;
    SHOWPLOTS(ctx);
    for (const auto* pic : {&p.pic1, &p.pic2}) {
      const auto pts = points(*pic);
      // Drawing starts at sample 2, so there is one point fewer than samples, and the first lies
      // at 16 * 2 / scale.
      ASSERT_EQ(pts.size(), static_cast<std::size_t>(c.takt - 1));
      EXPECT_EQ(pts.back().x1, c.lastX);
      EXPECT_EQ(pts.front().x1, static_cast<float>(32.0 / c.scale));
    }
  }
}

TEST_F(Plots, ALogCountBeyondTheLogDrawsOnlyItsEntries) {
  p.state.TAKT_GO = kMaxSamples + 500;
  p.state.SCALE_TIME = 34;
  SHOWPLOTS(ctx);
  EXPECT_EQ(points(p.pic1).size(), static_cast<std::size_t>(kMaxSamples - 1));
  // Numbers outside 1 to kMaxSamples must add nothing to either plot, so the counts below stay as
  // the redraw left them.
  drawSample(ctx, kMaxSamples + 1);
  drawSample(ctx, 0);
  drawSample(ctx, -1);
  EXPECT_EQ(points(p.pic1).size(), static_cast<std::size_t>(kMaxSamples - 1));
  EXPECT_EQ(points(p.pic2).size(), static_cast<std::size_t>(kMaxSamples - 1));
}

TEST_F(Plots, ZeroThresholdShowsTheRateTraceOnly) {
  p.state.program.layer(1).THRESHOLD = 0;
  p.state.TAKT_GO = 5;
  for (int i = 1; i <= 5; ++i) {
    p.state.THICK_LOG[static_cast<std::size_t>(i)] = 100 * i;
    p.state.RATE_LOG[static_cast<std::size_t>(i)] = 1.0F;
  }
  SHOWPLOTS(ctx);
  drawSample(ctx, 5, 1.0);
  EXPECT_TRUE(afterFrame(p.pic1).empty());
  // Four points come from the redraw, samples 2 to 5, and one from the single drawSample call; the
  // connectors add up the same way.
  EXPECT_EQ(points(p.pic2).size(), 5U);
  EXPECT_EQ(ofKind(p.pic2, 'l', Rgb{255, 255, 0}).size(), 5U);
  for (const auto* pic : {&p.pic1, &p.pic2})
    for (const Op& op : pic->ops)
      EXPECT_TRUE(std::isfinite(op.x1) && std::isfinite(op.y1) && std::isfinite(op.x2) &&
                  std::isfinite(op.y2));
}

// The third argument moves only the end of the rate connector: the point stays at the logged rate
// 4, 2400 - 1200 * 4 / 5 = 1440, while the connector ends at the live rate 5, which is 1200. The
// width is 1 here because no SHOWPLOTS ran first.
TEST_F(Plots, NewestSampleConnectsToTheLiveRate) {
  p.state.TAKT_GO = 1;
  p.state.THICK_LOG[1] = 250;
  p.state.RATE_LOG[1] = 4.0F;
  drawSample(ctx, 1, 5.0);
  // Entry 0 was never written: both connectors come up from the bottom edge.
  EXPECT_EQ(p.pic1.calls, (std::vector<std::string>{"point 16 1920 #ffff00 w1",
                                                    "line 16 1920 16 2400 #fafa00 w1"}));
  EXPECT_EQ(p.pic2.calls, (std::vector<std::string>{"point 16 1440 #ffff00 w1",
                                                    "line 16 2400 16 1200 #ffff00 w1"}));

  p.pic2.calls.clear();
  p.state.RATE_SCALE = 0.0F;  // not a state the program reaches, but nothing may break
  drawSample(ctx, 1, 5.0);
  // With a zero rate scale yRate has no value, so both the point and its connector are left out.
  EXPECT_TRUE(p.pic2.calls.empty());
}

}  // namespace
}  // namespace vzr
