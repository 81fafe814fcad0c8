#include "gui/qt_canvas.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace vzr::gui {
namespace {

constexpr double kLogicalWidth = 4800.0;
// Logical units per pixel at 96 dpi.
constexpr double kUnitsPerPixel = 15.0;

QRgb toQRgb(Rgb c) {
  return qRgb(c.r, c.g, c.b);
}

bool finite(double a, double b, double c, double d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Nearest pixel edge of a device coordinate, held to the image so that huge
// values never reach an int conversion. The sum is positive, so truncation
// floors it (std::floor is a library call on plain x86-64).
int edge(double v, int limit) {
  return static_cast<int>(std::clamp(v, -1.0, limit + 1.0) + 1.5) - 1;
}

// Liang–Barsky: cuts the segment to the rectangle; false when nothing is left.
bool clipSegment(double& x1, double& y1, double& x2, double& y2, double xmin, double ymin,
                 double xmax, double ymax) {
  double t0 = 0.0;
  double t1 = 1.0;
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {x1 - xmin, xmax - x1, y1 - ymin, ymax - y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  const double ox = x1;
  const double oy = y1;
  x1 = ox + t0 * dx;
  y1 = oy + t0 * dy;
  x2 = ox + t1 * dx;
  y2 = oy + t1 * dy;
  return true;
}

// Rows of `width` bytes set to `value`. The plots' points and connectors are
// two or four pixels wide: stores of a known width, where a call of memset
// for each row would cost more than the bytes.
template <int kBytes>
void fillNarrow(uchar* at, std::ptrdiff_t stride, int rows, uchar value) {
  for (int r = 0; r < rows; ++r, at += stride)
    for (int k = 0; k < kBytes; ++k) at[k] = value;
}

void fillBytes(uchar* at, std::ptrdiff_t stride, int width, int rows, uchar value) {
  switch (width) {
    case 1:
      return fillNarrow<1>(at, stride, rows, value);
    case 2:
      return fillNarrow<2>(at, stride, rows, value);
    case 3:
      return fillNarrow<3>(at, stride, rows, value);
    case 4:
      return fillNarrow<4>(at, stride, rows, value);
    case 5:
      return fillNarrow<5>(at, stride, rows, value);
    case 6:
      return fillNarrow<6>(at, stride, rows, value);
    default:
      for (int r = 0; r < rows; ++r, at += stride)
        std::memset(at, value, static_cast<std::size_t>(width));
  }
}

// A trace's device grid and pixel values, held in locals while it is drawn:
// every byte written could alias the canvas's members.
struct TraceGrid {
  uchar* bits;
  std::ptrdiff_t stride;
  int w;
  int h;
  double sx;
  double sy;
  double half;  // of the pen, in device pixels
};

struct Band {
  int x0, y0, x1, y1;
  uint value;
};

// The rows of a level.
struct Rows {
  float y;
  int y0, y1;
};

// The columns of an x, and a stretch lo..hi of x known to have the same:
// both edges are monotonic in x, so any x between two of the same columns
// has them too.
struct Columns {
  float lo, hi;
  int x0, x1;
};

// What a trace carries from one step to the next: the band held back, the
// columns last worked out and the rows of the last two levels (a dot's and
// the one before).
struct TraceState {
  Band held{};
  bool holding = false;
  Columns columns{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(),
                  0, 0};
  Rows now{std::numeric_limits<float>::quiet_NaN(), 0, 0};
  Rows before = now;
  bool drawn = false;
};

// The columns of x and how far to the right they reach. Some thirty samples
// fall into one column: their edges are worked out once for all of them.
Columns columnsOf(const TraceGrid& g, float x) {
  const auto at = [&g](float v, int& x0, int& x1) {
    const double dx = v * g.sx;
    x0 = std::max(0, edge(dx - g.half, g.w));
    x1 = std::min(g.w, edge(dx + g.half, g.w));
  };
  Columns c{x, x, 0, 0};
  at(x, c.x0, c.x1);
  // Where the left or the right edge would move on, as an estimate that is
  // then checked: a stretch that ends short of the next column loses nothing.
  const double next = std::min(c.x0 + 0.5 + g.half, c.x1 + 0.5 - g.half) / g.sx;
  float end = static_cast<float>(next);
  for (int k = 0; k < 3 && end > x; ++k, end = std::nextafter(end, x)) {
    int x0 = 0;
    int x1 = 0;
    at(end, x0, x1);
    if (x0 == c.x0 && x1 == c.x1) {
      c.hi = end;
      break;
    }
  }
  return c;
}

inline Rows rowsOf(const TraceGrid& g, float y) {
  const double dy = y * g.sy;
  return Rows{y, std::max(0, edge(dy - g.half, g.h)), std::min(g.h, edge(dy + g.half, g.h))};
}

inline Rows levelOf(const TraceGrid& g, const TraceState& st, float y) {
  if (y == st.now.y) return st.now;
  if (y == st.before.y) return st.before;
  return rowsOf(g, y);
}

void release(const TraceGrid& g, TraceState& st) {
  if (!st.holding) return;
  const Band& b = st.held;
  fillBytes(g.bits + b.y0 * g.stride + b.x0, g.stride, b.x1 - b.x0, b.y1 - b.y0,
            static_cast<uchar>(b.value));
  st.holding = false;
}

// A band is held back while the next one of the same columns only adds to
// it (the same value, touching) or covers it whole.
inline void paint(const TraceGrid& g, TraceState& st, const Band& b) {
  Band& held = st.held;
  if (st.holding && b.x0 == held.x0 && b.x1 == held.x1) {
    if (b.value == held.value && b.y0 <= held.y1 && b.y1 >= held.y0) {
      held.y0 = std::min(held.y0, b.y0);
      held.y1 = std::max(held.y1, b.y1);
      return;
    }
    if (b.y0 <= held.y0 && b.y1 >= held.y1) {
      held = b;
      return;
    }
  }
  release(g, st);
  held = b;
  st.holding = true;
}

// Draws steps from `n` on for as long as each is a common one: every value a
// finite number and its columns short of the area's full width (a band over
// the whole area starts the colour table again). Both pixel values are known.
// Returns the first step it leaves to the caller.
std::size_t commonSteps(std::span<const TraceStep> steps, std::size_t n, const TraceGrid& g,
                        uint dotValue, uint lineValue, TraceState& state) {
  // Copies of their own, which the compiler keeps in registers; the levels'
  // rows as plain numbers, as a struct of a float and ints copied whole would
  // go through memory in pieces that are slow to read back.
  Band held = state.held;
  bool holding = state.holding;
  Columns columns = state.columns;
  float nowY = state.now.y;
  int nowY0 = state.now.y0;
  int nowY1 = state.now.y1;
  float beforeY = state.before.y;
  int beforeY0 = state.before.y0;
  int beforeY1 = state.before.y1;
  bool drawn = state.drawn;
  const auto rowsAt = [&](float y, int& y0, int& y1) {
    if (y == nowY) {
      y0 = nowY0;
      y1 = nowY1;
    } else if (y == beforeY) {
      y0 = beforeY0;
      y1 = beforeY1;
    } else {
      const double dy = y * g.sy;
      y0 = std::max(0, edge(dy - g.half, g.h));
      y1 = std::min(g.h, edge(dy + g.half, g.h));
    }
  };
  const auto paintBand = [&](int x0, int y0, int x1, int y1, uint value) {
    if (holding && x0 == held.x0 && x1 == held.x1) {
      if (value == held.value && y0 <= held.y1 && y1 >= held.y0) {
        held.y0 = std::min(held.y0, y0);
        held.y1 = std::max(held.y1, y1);
        return;
      }
      if (y0 <= held.y0 && y1 >= held.y1) {
        held = Band{x0, y0, x1, y1, value};
        return;
      }
    }
    if (holding)
      fillBytes(g.bits + held.y0 * g.stride + held.x0, g.stride, held.x1 - held.x0,
                held.y1 - held.y0, static_cast<uchar>(held.value));
    held = Band{x0, y0, x1, y1, value};
    holding = true;
  };
  for (; n < steps.size(); ++n) {
    const TraceStep& s = steps[n];
    if (!std::isfinite(s.x + s.dot + s.from + s.to)) break;
    if (!(s.x >= columns.lo && s.x <= columns.hi)) columns = columnsOf(g, s.x);
    const int x0 = columns.x0;
    const int x1 = columns.x1;
    if (x0 >= x1) continue;
    if (x0 == 0 && x1 == g.w) break;
    int dotY0 = 0;
    int dotY1 = 0;
    rowsAt(s.dot, dotY0, dotY1);
    beforeY = nowY;
    beforeY0 = nowY0;
    beforeY1 = nowY1;
    nowY = s.dot;
    nowY0 = dotY0;
    nowY1 = dotY1;
    int fromY0 = 0;
    int fromY1 = 0;
    int toY0 = 0;
    int toY1 = 0;
    rowsAt(s.from, fromY0, fromY1);
    rowsAt(s.to, toY0, toY1);
    const int y0 = std::min(fromY0, toY0);
    const int y1 = std::max(fromY1, toY1);
    const bool dotShows = dotY0 < dotY1;
    const bool lineShows = y0 < y1;
    const bool covered = lineShows && y0 <= dotY0 && y1 >= dotY1;
    if (dotShows && !covered) paintBand(x0, dotY0, x1, dotY1, dotValue);
    if (lineShows) paintBand(x0, y0, x1, y1, lineValue);
    drawn = drawn || dotShows || lineShows;
  }
  state.held = held;
  state.holding = holding;
  state.columns = columns;
  state.now = Rows{nowY, nowY0, nowY1};
  state.before = Rows{beforeY, beforeY0, beforeY1};
  state.drawn = drawn;
  return n;
}

}  // namespace

QtCanvas::QtCanvas(double logicalHeight, QSize pixelSize, double devicePixelRatio, Rgb background)
    : logicalHeight_(logicalHeight > 0.0 ? logicalHeight : 1.0), background_(toQRgb(background)) {
  resize(pixelSize, devicePixelRatio);
}

void QtCanvas::resize(QSize pixelSize, double devicePixelRatio) {
  const double dpr = devicePixelRatio > 0.0 ? devicePixelRatio : 1.0;
  const QSize size = pixelSize.expandedTo(QSize(1, 1));
  if (size == size_ && dpr == dpr_ && !image_.isNull()) return;
  const int w = std::max(1, static_cast<int>(std::lround(size.width() * dpr)));
  const int h = std::max(1, static_cast<int>(std::lround(size.height() * dpr)));
  QImage next;
  const bool first = image_.isNull();
  if (first) {
    next = QImage(w, h, QImage::Format_Indexed8);
    next.setColorTable({background_});
    next.fill(0);
  } else {
    // The drawing scaled smoothly has colours between those drawn.
    next = QImage(w, h, QImage::Format_RGB32);
    next.fill(background_);
    QPainter p(&next);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage old = image_.convertToFormat(QImage::Format_RGB32);
    old.setDevicePixelRatio(1.0);
    p.drawImage(QRect(QPoint(0, 0), next.size()), old);
  }
  next.setDevicePixelRatio(dpr);
  image_ = std::move(next);
  if (first) {
    resetTable(background_);
  } else {
    indexed_ = false;
  }
  bindPixels();
  size_ = size;
  dpr_ = dpr;
  sx_ = width_ / kLogicalWidth;
  sy_ = height_ / logicalHeight_;
  changed();
}

uint QtCanvas::pixelValue(QRgb colour) {
  if (!indexed_) return colour;
  if (colour == lastColour_) return lastValue_;
  const int n = tableSize_;
  for (int i = 0; i < n; ++i) {
    if (table_[static_cast<std::size_t>(i)] == colour) {
      lastColour_ = colour;
      lastValue_ = static_cast<uint>(i);
      return lastValue_;
    }
  }
  if (n == 256) {
    toDirectColour();
    return colour;
  }
  image_.setColor(n, colour);
  table_[static_cast<std::size_t>(n)] = colour;
  tableSize_ = n + 1;
  lastColour_ = colour;
  lastValue_ = static_cast<uint>(n);
  bindPixels();  // a new table detaches an image that a copy shares
  return lastValue_;
}

int QtCanvas::tableIndex(QRgb colour) const {
  for (int i = 0; i < tableSize_; ++i)
    if (table_[static_cast<std::size_t>(i)] == colour) return i;
  return -1;
}

void QtCanvas::resetTable(QRgb first) {
  indexed_ = true;
  table_[0] = first;
  tableSize_ = 1;
  lastColour_ = first;
  lastValue_ = 0;
}

void QtCanvas::toDirectColour() {
  image_ = image_.convertToFormat(QImage::Format_RGB32);
  indexed_ = false;
  bindPixels();
}

void QtCanvas::bindPixels() {
  bits_ = image_.bits();
  stride_ = static_cast<std::ptrdiff_t>(image_.bytesPerLine());
  width_ = image_.width();
  height_ = image_.height();
}

void QtCanvas::notifyChange(const QRect& area) {
  drawn_ |= area;
  if (onChange_) onChange_(drawn_);
}

QRect QtCanvas::traceArea(std::span<const TraceStep> steps) const {
  // A full redraw starts from the background, which covers the image: only
  // the few steps of a new sample are worth bounding.
  constexpr std::size_t kBounded = 16;
  const QRect all(0, 0, width_, height_);
  if (steps.size() > kBounded) return all;
  // The pixels a value can reach: its coordinate, the pen's half width and
  // a pixel for rounding on either side.
  const double reach = penWidth_ * dpr_ / 2.0 + 1.0;
  double x0 = width_;
  double x1 = 0.0;
  double y0 = height_;
  double y1 = 0.0;
  for (const TraceStep& st : steps) {
    if (std::isnan(st.x)) continue;
    if (!std::isfinite(st.x)) return all;
    bool any = false;
    for (const float v : {st.dot, st.from, st.to}) {
      if (std::isnan(v)) continue;
      if (!std::isfinite(v)) return all;
      y0 = std::min(y0, v * sy_ - reach);
      y1 = std::max(y1, v * sy_ + reach);
      any = true;
    }
    if (!any) continue;
    x0 = std::min(x0, st.x * sx_ - reach);
    x1 = std::max(x1, st.x * sx_ + reach);
  }
  const auto to = [](double v, int limit) {
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit)));
  };
  const int left = to(std::floor(x0), width_);
  const int top = to(std::floor(y0), height_);
  return QRect(left, top, to(std::ceil(x1), width_) - left, to(std::ceil(y1), height_) - top);
}

void QtCanvas::fillDevice(double x0, double y0, double x1, double y1, QRgb colour) {
  const int ix0 = std::max(0, edge(x0, width_));
  const int ix1 = std::min(width_, edge(x1, width_));
  const int iy0 = std::max(0, edge(y0, height_));
  const int iy1 = std::min(height_, edge(y1, height_));
  if (ix0 >= ix1 || iy0 >= iy1) return;
  if (ix0 == 0 && iy0 == 0 && ix1 == width_ && iy1 == height_) {
    // The background of every redraw: the picture starts again from one
    // colour, in indexed pixels. QImage's fill is vectorised.
    if (!indexed_) {
      QImage fresh(width_, height_, QImage::Format_Indexed8);
      fresh.setDevicePixelRatio(dpr_);
      image_ = std::move(fresh);
    }
    image_.setColorTable({colour});
    resetTable(colour);
    image_.fill(0U);
    bindPixels();
    changed();
    return;
  }
  const uint value = pixelValue(colour);
  if (indexed_) {
    fillBytes(bits_ + iy0 * stride_ + ix0, stride_, ix1 - ix0, iy1 - iy0,
              static_cast<uchar>(value));
  } else {
    for (int y = iy0; y < iy1; ++y) {
      auto* row = reinterpret_cast<QRgb*>(bits_ + y * stride_);
      std::fill(row + ix0, row + ix1, static_cast<QRgb>(value));
    }
  }
  changed(QRect(ix0, iy0, ix1 - ix0, iy1 - iy0));
}

bool QtCanvas::holdsDrawing(std::span<const std::byte> key) const {
  return marked_ && key.size() == mark_.size() &&
         (key.empty() || std::memcmp(key.data(), mark_.data(), key.size()) == 0);
}

void QtCanvas::markDrawing(std::span<const std::byte> key) {
  mark_.assign(key.begin(), key.end());
  marked_ = true;
}

void QtCanvas::clear() {
  fillDevice(0.0, 0.0, width_, height_, background_);
}

void QtCanvas::fillRect(float x1, float y1, float x2, float y2, Rgb colour) {
  if (!finite(x1, y1, x2, y2)) return;
  fillDevice(std::min(x1, x2) * sx_, std::min(y1, y2) * sy_, std::max(x1, x2) * sx_,
             std::max(y1, y2) * sy_, toQRgb(colour));
}

void QtCanvas::line(float x1, float y1, float x2, float y2, Rgb colour) {
  drawLine(x1, y1, x2, y2, toQRgb(colour));
}

void QtCanvas::point(float x, float y, Rgb colour) {
  drawPoint(x, y, toQRgb(colour));
}

void QtCanvas::trace(std::span<const TraceStep> steps, Rgb dotColour, Rgb lineColour) {
  // The same pixels as the dots and connectors drawn one by one, with less
  // work for each sample:
  // - The edges of a connector are those of its ends: an edge is a
  //   monotonic function of the coordinate, so the edge of the lower end is
  //   the lesser of the two ends' edges. A connector starts or ends at its
  //   own dot or the one before, whose edges are known.
  // - A dot that its connector covers (the same columns, rows within the
  //   connector's) is painted over at once: it is left out.
  // - A band is held back while the next one of the same columns only adds
  //   to it (the same colour, touching) or covers it whole, so a trace that
  //   stays within a column for many samples writes its pixels once.
  // The common steps (commonSteps) take a path of their own; anything else
  // (32-bit pixels, a colour the table cannot take, a band over the whole
  // area, which starts the table again) takes the plain path.
  const QRgb dotRgb = toQRgb(dotColour);
  const QRgb lineRgb = toQRgb(lineColour);
  const auto grid = [&] {
    return TraceGrid{bits_, stride_, width_, height_, sx_, sy_, penWidth_ * dpr_ / 2.0};
  };
  TraceState st;
  // Pixel values, -1 until looked up, in the order the plain path would
  // take the colours into the table.
  int dotValue = -1;
  int lineValue = -1;
  const auto valueOf = [&](QRgb colour, int& value) {
    if (value < 0 && indexed_) {
      const int known = tableIndex(colour);
      if (known >= 0) {
        value = known;
      } else {
        release(grid(), st);
        pixelValue(colour);
        if (indexed_) value = static_cast<int>(lastValue_);
      }
    }
    return indexed_;
  };
  const auto whole = [&](const Band& b) {
    return b.x0 == 0 && b.y0 == 0 && b.x1 == width_ && b.y1 == height_;
  };
  for (std::size_t n = 0; n < steps.size(); ++n) {
    if (indexed_ && dotValue >= 0 && lineValue >= 0) {
      n = commonSteps(steps, n, grid(), static_cast<uint>(dotValue), static_cast<uint>(lineValue),
                      st);
      if (n == steps.size()) break;
    }
    const TraceGrid g = grid();
    const TraceStep& s = steps[n];
    bool hasDot = true;
    bool hasLine = true;
    bool plain = !indexed_;
    // Mostly every value is a finite number: one test for the four.
    if (!std::isfinite(s.x + s.dot + s.from + s.to)) {
      hasDot = !std::isnan(s.dot);
      hasLine = !std::isnan(s.from) && !std::isnan(s.to);
      plain = plain || !std::isfinite(s.x) || (hasDot && !std::isfinite(s.dot)) ||
              (hasLine && (!std::isfinite(s.from) || !std::isfinite(s.to)));
    }
    if (plain) {
      // What the plain path skips or draws otherwise.
      release(g, st);
      if (hasDot) drawPoint(s.x, s.dot, dotRgb);
      if (hasLine) drawLine(s.x, s.from, s.x, s.to, lineRgb);
      dotValue = lineValue = -1;
      continue;
    }
    const double dx = s.x * g.sx;
    const int x0 = std::max(0, edge(dx - g.half, g.w));
    const int x1 = std::min(g.w, edge(dx + g.half, g.w));
    Rows dot{};
    if (hasDot) {
      dot = levelOf(g, st, s.dot);
      st.before = st.now;
      st.now = dot;
    }
    if (x0 >= x1) continue;
    Band dotBand{x0, dot.y0, x1, dot.y1, 0};
    Band lineBand{x0, 0, x1, 0, 0};
    if (hasLine) {
      const Rows a = levelOf(g, st, s.from);
      const Rows b = levelOf(g, st, s.to);
      lineBand.y0 = std::min(a.y0, b.y0);
      lineBand.y1 = std::max(a.y1, b.y1);
    }
    const bool dotShows = hasDot && dotBand.y0 < dotBand.y1;
    const bool lineShows = hasLine && lineBand.y0 < lineBand.y1;
    if (dotShows) {
      if (!valueOf(dotRgb, dotValue) || whole(dotBand)) {
        release(grid(), st);
        drawPoint(s.x, s.dot, dotRgb);
        if (hasLine) drawLine(s.x, s.from, s.x, s.to, lineRgb);
        dotValue = lineValue = -1;
        continue;
      }
      dotBand.value = static_cast<uint>(dotValue);
      st.drawn = true;
      const bool covered = lineShows && lineBand.y0 <= dotBand.y0 && lineBand.y1 >= dotBand.y1;
      if (!covered) paint(grid(), st, dotBand);
    }
    if (lineShows) {
      if (!valueOf(lineRgb, lineValue) || whole(lineBand)) {
        release(grid(), st);
        drawLine(s.x, s.from, s.x, s.to, lineRgb);
        dotValue = lineValue = -1;
        continue;
      }
      lineBand.value = static_cast<uint>(lineValue);
      st.drawn = true;
      paint(grid(), st, lineBand);
    }
  }
  release(grid(), st);
  if (st.drawn) changed(traceArea(steps));
}

void QtCanvas::drawLine(float x1, float y1, float x2, float y2, QRgb colour) {
  if (!finite(x1, y1, x2, y2)) return;
  const double dx1 = x1 * sx_;
  const double dy1 = y1 * sy_;
  const double dx2 = x2 * sx_;
  const double dy2 = y2 * sy_;
  const double half = penWidth_ * dpr_ / 2.0;
  // The plots draw only horizontal and vertical lines: those are bands of pixels.
  if (dx1 == dx2 || dy1 == dy2) {
    fillDevice(std::min(dx1, dx2) - half, std::min(dy1, dy2) - half, std::max(dx1, dx2) + half,
               std::max(dy1, dy2) + half, colour);
    return;
  }
  diagonal(dx1, dy1, dx2, dy2, colour);
}

void QtCanvas::diagonal(double x1, double y1, double x2, double y2, QRgb colour) {
  // Cut to the image first: the raster engine misdraws coordinates far outside it.
  const double margin = penWidth_ * dpr_ + 2.0;
  if (!clipSegment(x1, y1, x2, y2, -margin, -margin, image_.width() + margin,
                   image_.height() + margin))
    return;
  // The painter does not draw into indexed pixels.
  if (indexed()) toDirectColour();
  {
    QPainter p(&image_);
    // Device coordinates in: undo the scaling the painter applies for the pixel ratio.
    p.setTransform(QTransform::fromScale(1.0 / dpr_, 1.0 / dpr_));
    QPen pen{QColor::fromRgb(colour)};
    pen.setWidthF(penWidth_ * dpr_);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
  }
  bindPixels();  // the painter detaches the image if a copy of it is held
  changed();
}

void QtCanvas::drawPoint(float x, float y, QRgb colour) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  const double half = penWidth_ * dpr_ / 2.0;
  const double dx = x * sx_;
  const double dy = y * sy_;
  fillDevice(dx - half, dy - half, dx + half, dy + half, colour);
}

void drawInStrips(QPainter& p, const QImage& image, const QRect& area) {
  // The painter hands a drawing of more than about 96 rows to threads of its
  // own, and the hand-over (waking them, waiting for the last) costs more than
  // the rows; on a busy machine the wait is far longer.
  constexpr int kRows = 64;
  const double dpr = image.devicePixelRatio();
  const QRect part = area.isEmpty() ? image.rect() : area & image.rect();
  for (int y = part.top(); y <= part.bottom(); y += kRows) {
    const int rows = std::min(kRows, part.bottom() + 1 - y);
    p.drawImage(QPointF(part.left() / dpr, y / dpr), image,
                QRectF(part.left(), y, part.width(), rows));
  }
}

PlotWidget::PlotWidget(double logicalHeight, QWidget* parent)
    : QWidget(parent),
      own_(std::make_unique<QtCanvas>(
          logicalHeight,
          QSize(static_cast<int>(std::lround(kLogicalWidth / kUnitsPerPixel)),
                static_cast<int>(std::lround(logicalHeight / kUnitsPerPixel))),
          devicePixelRatioF())),
      canvas_(own_.get()) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // A hidden widget gets its resize event only when shown; the program may
  // draw before that, so the widget starts at the canvas's size.
  resize(canvas_->pixelSize());
  follow();
}

PlotWidget::PlotWidget(QtCanvas& canvas, QWidget* parent) : QWidget(parent), canvas_(&canvas) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(canvas_->pixelSize());
  follow();
}

void PlotWidget::follow() {
  // A new sample changes a few columns: only those are repainted and sent
  // to the screen, not the whole plot.
  canvas_->setOnChange([this](const QRect& deviceArea) {
    const double dpr = canvas_->devicePixelRatio();
    const int left = static_cast<int>(std::floor(deviceArea.left() / dpr));
    const int top = static_cast<int>(std::floor(deviceArea.top() / dpr));
    const int right = static_cast<int>(std::ceil((deviceArea.right() + 1) / dpr));
    const int bottom = static_cast<int>(std::ceil((deviceArea.bottom() + 1) / dpr));
    update(left, top, right - left, bottom - top);
  });
}

PlotWidget::~PlotWidget() {
  canvas_->setOnChange(nullptr);
}

void PlotWidget::fitCanvas() {
  canvas_->resize(size(), devicePixelRatioF());
}

void PlotWidget::resizeEvent(QResizeEvent* event) {
  fitCanvas();
  QWidget::resizeEvent(event);
}

void PlotWidget::paintEvent(QPaintEvent* event) {
  // The widget may have moved to a screen of another pixel ratio.
  if (devicePixelRatioF() != canvas_->devicePixelRatio()) fitCanvas();
  const double dpr = canvas_->devicePixelRatio();
  const QRect r = event->rect();
  const int left = static_cast<int>(std::floor(r.left() * dpr));
  const int top = static_cast<int>(std::floor(r.top() * dpr));
  const QRect area(left, top, static_cast<int>(std::ceil((r.right() + 1) * dpr)) - left,
                   static_cast<int>(std::ceil((r.bottom() + 1) * dpr)) - top);
  QPainter p(this);
  drawInStrips(p, canvas_->image(), area);
  canvas_->markShown();
}

}  // namespace vzr::gui
