#include "gui/qt_canvas.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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
  if (image_.isNull()) {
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
  bindPixels();
  size_ = size;
  dpr_ = dpr;
  sx_ = width_ / kLogicalWidth;
  sy_ = height_ / logicalHeight_;
  changed();
}

uint QtCanvas::pixelValue(QRgb colour) {
  if (!indexed()) return colour;
  const int n = image_.colorCount();
  for (int i = 0; i < n; ++i)
    if (image_.color(i) == colour) return static_cast<uint>(i);
  if (n == 256) {
    toDirectColour();
    return colour;
  }
  image_.setColor(n, colour);
  bindPixels();  // a new table detaches an image that a copy shares
  return static_cast<uint>(n);
}

void QtCanvas::toDirectColour() {
  image_ = image_.convertToFormat(QImage::Format_RGB32);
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
    if (!indexed()) {
      QImage fresh(width_, height_, QImage::Format_Indexed8);
      fresh.setDevicePixelRatio(dpr_);
      image_ = std::move(fresh);
    }
    image_.setColorTable({colour});
    image_.fill(0U);
    bindPixels();
    changed();
    return;
  }
  const uint value = pixelValue(colour);
  if (indexed()) {
    for (int y = iy0; y < iy1; ++y)
      std::memset(bits_ + y * stride_ + ix0, static_cast<int>(value), std::size_t(ix1 - ix0));
  } else {
    for (int y = iy0; y < iy1; ++y) {
      auto* row = reinterpret_cast<QRgb*>(bits_ + y * stride_);
      std::fill(row + ix0, row + ix1, static_cast<QRgb>(value));
    }
  }
  changed();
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
  if (!finite(x1, y1, x2, y2)) return;
  const double dx1 = x1 * sx_;
  const double dy1 = y1 * sy_;
  const double dx2 = x2 * sx_;
  const double dy2 = y2 * sy_;
  const double half = penWidth_ * dpr_ / 2.0;
  // The plots draw only horizontal and vertical lines: those are bands of pixels.
  if (dx1 == dx2 || dy1 == dy2) {
    fillDevice(std::min(dx1, dx2) - half, std::min(dy1, dy2) - half, std::max(dx1, dx2) + half,
               std::max(dy1, dy2) + half, toQRgb(colour));
    return;
  }
  diagonal(dx1, dy1, dx2, dy2, toQRgb(colour));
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

void QtCanvas::point(float x, float y, Rgb colour) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  const double half = penWidth_ * dpr_ / 2.0;
  const double dx = x * sx_;
  const double dy = y * sy_;
  fillDevice(dx - half, dy - half, dx + half, dy + half, toQRgb(colour));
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
  p.drawImage(QPointF(0, 0), canvas_->image());
  canvas_->markShown();
}

}  // namespace vzr
