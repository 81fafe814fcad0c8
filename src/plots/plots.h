#pragma once

#include <optional>

namespace vzr {

struct MainContext;

/// x of sample i (i >= 1) on a time axis whose full width spans 300 * scaleTime
/// seconds: 16 * i / scaleTime, in double, so that any i up to the log's end is
/// exact. A scale below 1 is taken as 1.
double xOf(int i, int scaleTime);

/// y of a thickness v (Å) normalised by the threshold thr (Å): the threshold
/// lies at 2400 - 1920 / scaleThick, zero at 2400. Empty when thr is 0 (nothing
/// can be normalised by it) or v is not finite. A scale below 1 is taken as 1.
std::optional<double> yThick(double v, int thr, int scaleThick);

/// y of a rate v (Å/s) normalised by rateScale (Å/s): a rate equal to the
/// scale lies at 2400 - 1200 / scaleRate, zero at 2400. Empty when rateScale
/// is 0 or either value is not finite. A scale below 1 is taken as 1.
std::optional<double> yRate(double v, double rateScale, int scaleRate);

/// Clears both plots (pic1 thickness, pic2 rate) and draws background, grid,
/// the red reference lines (only when CUR_LAYER is a layer 1..NLAYER and its
/// THRESHOLD is not 0) and samples 2..TAKT_GO of the run log; leaves both pens at
/// width 2. While the current layer's threshold is 0 the thickness plot shows
/// background and grid only; the rate trace is drawn as usual. A plot whose
/// canvas holds that very drawing untouched (Canvas::holdsDrawing) is left as
/// it is. Writes no data.
void SHOWPLOTS(MainContext& ctx);

/// Draws sample i (1..10000) on both plots with the current pens (callers set
/// width 2): on pic1 a point at the thickness of sample i and a vertical
/// connector to the thickness of sample i - 1; on pic2 a point at the rate of
/// sample i and a vertical connector from the rate of sample i - 1 to that of
/// sample i, or to liveRate when given (the run tick passes the rate before it
/// was logged as single precision). Any other i draws nothing.
void drawSample(MainContext& ctx, int i, std::optional<double> liveRate = {});

}  // namespace vzr
