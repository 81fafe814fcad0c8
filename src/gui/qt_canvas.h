#pragma once

#include <QImage>
#include <QPainter>
#include <QRgb>
#include <QSize>
#include <QWidget>
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "base/colour.h"
#include "plots/plot_style.h"
#include "window/canvas.h"

namespace vzr::gui {

/// A plot area that draws into a persistent image: what is drawn stays until
/// clear(), as on a real screen. The logical space, 4800 units wide and
/// `logicalHeight` high (the area's height in 1/1440 inch, 2370 or 2385), is
/// scaled onto the image, which has the widget's size times the device pixel
/// ratio so that it stays crisp on a high-density screen. Pen widths are in
/// the widget's logical pixels. Lines end in square caps and a point is a
/// square dot of the pen width centred on it. Anything outside the image is
/// clipped; a primitive with a coordinate that is not a number is skipped.
///
/// A plot has a handful of colours, so the image holds a byte a pixel that
/// indexes the colours drawn since the area was last filled whole: a quarter
/// of the memory of 32-bit pixels for the same picture. A drawing that needs
/// more (a 257th colour, a slanted line, which the toolkit's painter draws,
/// a resized drawing scaled smoothly) goes on in 32-bit pixels until the next
/// fill of the whole area.
class QtCanvas : public Canvas {
 public:
  /// An image of `pixelSize` logical pixels at `devicePixelRatio`, filled with `background`.
  QtCanvas(double logicalHeight, QSize pixelSize, double devicePixelRatio = 1.0,
           Rgb background = plot::kBackground);

  /// Gives the image a new size; what was drawn is scaled into it until the next redraw.
  void resize(QSize pixelSize, double devicePixelRatio);
  /// The drawing, carrying its device pixel ratio: draw it at (0, 0) in logical
  /// pixels. Indexed (Format_Indexed8) or 32-bit (Format_RGB32), opaque
  /// either way. Take copy() for a snapshot: a plain copy may or may not
  /// follow later drawing.
  const QImage& image() const { return image_; }
  double devicePixelRatio() const { return dpr_; }
  QSize pixelSize() const { return size_; }

  /// Runs `onChange` with the area of device pixels drawn since markShown()
  /// each time that area grows, so that the view repaints only what changed:
  /// a batch that starts by filling the whole image asks once.
  void setOnChange(std::function<void(const QRect& deviceArea)> onChange) {
    onChange_ = std::move(onChange);
  }
  /// The view has shown the image as it is now.
  void markShown() { drawn_ = QRect(); }

  void clear() override;
  void setPenWidth(int px) override { penWidth_ = px < 1 ? 1 : px; }
  void fillRect(float x1, float y1, float x2, float y2, Rgb colour) override;
  void line(float x1, float y1, float x2, float y2, Rgb colour) override;
  void point(float x, float y, Rgb colour) override;
  void trace(std::span<const TraceStep> steps, Rgb dotColour, Rgb lineColour) override;
  bool holdsDrawing(std::span<const std::byte> key) const override;
  void markDrawing(std::span<const std::byte> key) override;

 private:
  // Fills the band [x0, x1) x [y0, y1) of device coordinates (pixel i spans
  // [i, i + 1)) with its edges rounded to the nearest pixel boundary.
  void fillDevice(double x0, double y0, double x1, double y1, QRgb colour);
  void drawLine(float x1, float y1, float x2, float y2, QRgb colour);
  void drawPoint(float x, float y, QRgb colour);
  void diagonal(double x1, double y1, double x2, double y2, QRgb colour);
  // The pixel value of a colour in the image as it stands: its index (taken
  // into the table when new) or, in 32-bit pixels, the colour itself. A full
  // table turns the image into 32-bit pixels first.
  uint pixelValue(QRgb colour);
  bool indexed() const { return indexed_; }
  // The colour's index in the table, or -1.
  int tableIndex(QRgb colour) const;
  // The colour table starts again with one colour.
  void resetTable(QRgb first);
  void toDirectColour();
  void bindPixels();
  // Pixels of `area` (device pixels, within the image) may have changed.
  void changed(const QRect& area) {
    marked_ = false;
    if (!drawn_.contains(area)) notifyChange(area);
  }
  void changed() { changed(QRect(0, 0, width_, height_)); }
  void notifyChange(const QRect& area);
  // The device pixels a trace of these steps may write, as a bound.
  QRect traceArea(std::span<const TraceStep> steps) const;

  double logicalHeight_;
  QSize size_;
  double dpr_ = 1.0;
  double sx_ = 1.0;  // device pixels per unit
  double sy_ = 1.0;
  QRgb background_;
  int penWidth_ = 1;
  QImage image_;
  // The image's pixels, written directly: a call through QImage per primitive
  // would cost more than the primitive.
  uchar* bits_ = nullptr;
  std::ptrdiff_t stride_ = 0;
  int width_ = 0;
  int height_ = 0;
  // The image's format and colour table as last set, and the colour last
  // looked up: asking the image costs a call each and a search through the
  // table, for every primitive.
  bool indexed_ = false;
  std::array<QRgb, 256> table_{};
  int tableSize_ = 0;
  QRgb lastColour_ = 0;
  uint lastValue_ = 0;
  QRect drawn_;  // device pixels drawn since markShown()
  // The key of the drawing the image holds, while marked_.
  std::vector<std::byte> mark_;
  bool marked_ = false;
  std::function<void(const QRect&)> onChange_;
};

/// Draws `image` (carrying its pixel ratio) at the painter's origin, as one
/// drawImage() would, a band of rows at a time so that the painter does it on
/// the calling thread. Only the image's pixels within `area` (device pixels)
/// when it is not empty.
void drawInStrips(QPainter& p, const QImage& image, const QRect& area = {});

/// A widget showing one plot: it owns the canvas, keeps the image at its own
/// size and pixel ratio, and repaints by drawing the image (drawInStrips).
class PlotWidget : public QWidget {
 public:
  /// `logicalHeight` as for QtCanvas. The widget starts at the area's size at
  /// 96 dpi (15 units a pixel); the canvas follows every later size and pixel
  /// ratio, scaling what was drawn until the next redraw.
  explicit PlotWidget(double logicalHeight, QWidget* parent = nullptr);
  /// Shows a canvas that the caller owns and that may have been drawn on
  /// before the widget exists; it must outlive the widget.
  explicit PlotWidget(QtCanvas& canvas, QWidget* parent = nullptr);
  ~PlotWidget() override;
  PlotWidget(const PlotWidget&) = delete;
  PlotWidget& operator=(const PlotWidget&) = delete;
  QtCanvas& canvas() { return *canvas_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitCanvas();
  void follow();
  std::unique_ptr<QtCanvas> own_;
  QtCanvas* canvas_;
};

}  // namespace vzr::gui
