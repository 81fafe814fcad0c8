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

namespace vzr {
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

void QtCanvas::notifyChange() {
  changed_ = true;
  if (onChange_) onChange_();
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
  changed();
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
  // Anything else (32-bit pixels, a colour the table cannot take, a band
  // over the whole area, which starts the table again) takes the plain path.
  // The members are copied into locals: every byte written could alias them.
  const QRgb dotRgb = toQRgb(dotColour);
  const QRgb lineRgb = toQRgb(lineColour);
  const double half = penWidth_ * dpr_ / 2.0;
  const double sx = sx_;
  const double sy = sy_;
  const int w = width_;
  const int h = height_;
  struct Band {
    int x0, y0, x1, y1;
    uint value;
  } held{};
  bool holding = false;
  const auto release = [&] {
    if (!holding) return;
    fillBytes(bits_ + held.y0 * stride_ + held.x0, stride_, held.x1 - held.x0, held.y1 - held.y0,
              static_cast<uchar>(held.value));
    holding = false;
  };
  const auto paint = [&](const Band& b) {
    if (holding && b.x0 == held.x0 && b.x1 == held.x1) {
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
    release();
    held = b;
    holding = true;
  };
  // The rows of a level, and the last two levels' (a dot's and the one before).
  struct Level {
    float y;
    int y0, y1;
  };
  const auto rowsOf = [&](float y) {
    const double dy = y * sy;
    return Level{y, std::max(0, edge(dy - half, h)), std::min(h, edge(dy + half, h))};
  };
  Level now{std::numeric_limits<float>::quiet_NaN(), 0, 0};
  Level before = now;
  const auto levelOf = [&](float y) {
    if (y == now.y) return now;
    if (y == before.y) return before;
    return rowsOf(y);
  };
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
        release();
        pixelValue(colour);
        if (indexed_) value = static_cast<int>(lastValue_);
      }
    }
    return indexed_;
  };
  const auto whole = [&](const Band& b) {
    return b.x0 == 0 && b.y0 == 0 && b.x1 == w && b.y1 == h;
  };
  bool drawn = false;
  for (std::size_t n = 0; n < steps.size(); ++n) {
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
      release();
      if (hasDot) drawPoint(s.x, s.dot, dotRgb);
      if (hasLine) drawLine(s.x, s.from, s.x, s.to, lineRgb);
      dotValue = lineValue = -1;
      continue;
    }
    const double dx = s.x * sx;
    const int x0 = std::max(0, edge(dx - half, w));
    const int x1 = std::min(w, edge(dx + half, w));
    Level dot{};
    if (hasDot) {
      dot = levelOf(s.dot);
      before = now;
      now = dot;
    }
    if (x0 >= x1) continue;
    Band dotBand{x0, dot.y0, x1, dot.y1, 0};
    Band lineBand{x0, 0, x1, 0, 0};
    if (hasLine) {
      const Level a = levelOf(s.from);
      const Level b = levelOf(s.to);
      lineBand.y0 = std::min(a.y0, b.y0);
      lineBand.y1 = std::max(a.y1, b.y1);
    }
    const bool dotShows = hasDot && dotBand.y0 < dotBand.y1;
    const bool lineShows = hasLine && lineBand.y0 < lineBand.y1;
    if (dotShows) {
      if (!valueOf(dotRgb, dotValue) || whole(dotBand)) {
        release();
        drawPoint(s.x, s.dot, dotRgb);
        if (hasLine) drawLine(s.x, s.from, s.x, s.to, lineRgb);
        dotValue = lineValue = -1;
        continue;
      }
      dotBand.value = static_cast<uint>(dotValue);
      drawn = true;
      const bool covered = lineShows && lineBand.y0 <= dotBand.y0 && lineBand.y1 >= dotBand.y1;
      if (!covered) paint(dotBand);
    }
    if (lineShows) {
      if (!valueOf(lineRgb, lineValue) || whole(lineBand)) {
        release();
        drawLine(s.x, s.from, s.x, s.to, lineRgb);
        dotValue = lineValue = -1;
        continue;
      }
      lineBand.value = static_cast<uint>(lineValue);
      drawn = true;
      paint(lineBand);
    }
  }
  release();
  if (drawn) changed();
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

void drawInStrips(QPainter& p, const QImage& image) {
  // The painter hands a drawing of more than about 96 rows to threads of its
  // own, and the hand-over (waking them, waiting for the last) costs more than
  // the rows; on a busy machine the wait is far longer.
  constexpr int kRows = 64;
  const double dpr = image.devicePixelRatio();
  for (int y = 0; y < image.height(); y += kRows) {
    const int rows = std::min(kRows, image.height() - y);
    p.drawImage(QPointF(0.0, y / dpr), image, QRectF(0, y, image.width(), rows));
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
  canvas_->setOnChange([this] { update(); });
}

PlotWidget::PlotWidget(QtCanvas& canvas, QWidget* parent) : QWidget(parent), canvas_(&canvas) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(canvas_->pixelSize());
  canvas_->setOnChange([this] { update(); });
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

void PlotWidget::paintEvent(QPaintEvent*) {
  // The widget may have moved to a screen of another pixel ratio.
  if (devicePixelRatioF() != canvas_->devicePixelRatio()) fitCanvas();
  QPainter p(this);
  drawInStrips(p, canvas_->image());
  canvas_->markShown();
}

}  // namespace vzr
