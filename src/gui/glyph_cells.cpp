#include "gui/glyph_cells.h"

#include <QPaintEngine>
#include <QPainter>
#include <QVarLengthArray>
#include <cmath>
#include <optional>

#include "gui/plain_background.h"

namespace vzr::gui {

namespace {

// Kept pictures: a few glyphs at a few places each; past this many the
// number shows something else than before and they are drawn afresh.
constexpr qsizetype kMostCells = 512;

// A device pixel is a power-of-two part of a logical one: a picture's place
// in logical coordinates is then exact.
bool dyadic(qreal ratio) {
  int exponent = 0;
  return ratio > 0 && std::frexp(ratio, &exponent) == 0.5;
}

// Qt draws a glyph from its cache of glyph images only below this size in
// device pixels, else it fills the glyph's outline, whose smoothing depends
// on where the outline lies, not only on its fraction of a pixel.
bool drawnFromImages(const QRawFont& font, qreal ratio) {
  static const int largest = [] {
    const int set = qEnvironmentVariableIntValue("QT_MAX_CACHED_GLYPH_SIZE");
    return set > 0 ? qMin(set, 64) : 64;
  }();
  return font.pixelSize() * ratio < largest;
}

bool fourBytes(QImage::Format f) {
  return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
         f == QImage::Format_ARGB32_Premultiplied;
}

// The pixels of `picture` that are not `beneath`.
QRect changedPixels(const QImage& picture, QRgb beneath) {
  QImage one(1, 1, picture.format());
  one.fill(QColor::fromRgba(beneath));
  const quint32 plain = *reinterpret_cast<const quint32*>(one.constScanLine(0));
  int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
  for (int y = 0; y < picture.height(); ++y) {
    const auto* row = reinterpret_cast<const quint32*>(picture.constScanLine(y));
    for (int x = 0; x < picture.width(); ++x) {
      if (row[x] == plain) continue;
      left = qMin(left, x);
      right = qMax(right, x);
      top = qMin(top, y);
      bottom = qMax(bottom, y);
    }
  }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

GlyphCells::Cell GlyphCells::cellFor(quint32 glyph, QPoint fraction, const QTransform& t) {
  const quint64 key = (quint64(glyph) << 16) | (quint64(fraction.x()) << 8) | quint64(fraction.y());
  if (auto it = cells_.constFind(key); it != cells_.cend()) return *it;
  if (cells_.size() >= kMostCells) cells_.clear();
  Cell cell;
  const qreal ratio = t.m11();
  const QRectF ink = drawn_.font.boundingRect(glyph);
  if (ink.isEmpty()) {
    cell.known = true;
    return *cells_.insert(key, cell);
  }
  // Room for the glyph's outline in device pixels from its position, and
  // for what smoothing and hinting at this scale add around it.
  const int margin = 2 + 2 * int(std::ceil(ratio));
  const QRect room =
      QRectF(ink.x() * ratio, ink.y() * ratio, ink.width() * ratio, ink.height() * ratio)
          .toAlignedRect()
          .adjusted(-margin, -margin, margin, margin);
  QImage picture(room.size(), drawn_.format);
  picture.fill(QColor::fromRgba(drawn_.beneath));
  {
    QPainter on(&picture);
    on.setRenderHints(on.renderHints(), false);
    on.setRenderHints(QPainter::RenderHints(drawn_.hints));
    on.setTransform(QTransform(ratio, 0, 0, ratio, fraction.x() / 64.0 - room.x(),
                               fraction.y() / 64.0 - room.y()));
    on.setPen(QColor::fromRgba(drawn_.pen));
    QGlyphRun one;
    one.setRawFont(drawn_.font);
    one.setGlyphIndexes({glyph});
    one.setPositions({QPointF(0, 0)});
    on.drawGlyphRun(QPointF(0, 0), one);
  }
  const QRect changed = changedPixels(picture, drawn_.beneath);
  cell.known = !changed.isValid() || picture.rect().adjusted(1, 1, -1, -1).contains(changed);
  if (cell.known && changed.isValid()) {
    cell.picture = picture.copy(changed);
    cell.picture.setDevicePixelRatio(ratio);
    cell.at = room.topLeft() + changed.topLeft();
  }
  return *cells_.insert(key, cell);
}

void GlyphCells::draw(QPainter& p, const GlyphLine& line, const QPen& pen, const QColor& beneath,
                      const QRect& flat, const QRect& area) {
  p.setPen(pen);
  const QPaintEngine* engine = p.paintEngine();
  const QTransform t = p.deviceTransform();
  const qreal ratio = t.m11();
  const QBrush& ink = pen.brush();
  const bool copyable = engine != nullptr && engine->paintDevice()->devType() == QInternal::Image &&
                        fourBytes(static_cast<const QImage*>(engine->paintDevice())->format()) &&
                        t.type() <= QTransform::TxScale && t.m22() == ratio && dyadic(ratio) &&
                        wholePixel(t.dx()) && wholePixel(t.dy()) &&
                        p.compositionMode() == QPainter::CompositionMode_SourceOver &&
                        p.opacity() == 1 && ink.style() == Qt::SolidPattern && ink.isOpaque() &&
                        beneath.alpha() == 255 && drawnFromImages(line.run.rawFont(), ratio);
  if (!copyable) {
    p.drawGlyphRun(line.origin, line.run);
    return;
  }
  const Drawn now{line.run.rawFont(),
                  QTransform::fromScale(ratio, ratio),
                  static_cast<const QImage*>(engine->paintDevice())->format(),
                  ink.color().rgba(),
                  beneath.rgba(),
                  int(p.renderHints())};
  if (!(now == drawn_)) {
    cells_.clear();
    drawn_ = now;
  }
  const QList<quint32> glyphs = line.run.glyphIndexes();
  const QList<QPointF> at = line.run.positions();
  const qsizetype n = glyphs.size();
  // Where each glyph's pixels lie on the device.
  QVarLengthArray<std::optional<Cell>, 32> cells(n);
  QVarLengthArray<QRect, 32> pixels(n);
  QVarLengthArray<QPoint, 32> places(n);
  for (qsizetype i = 0; i < n; ++i) {
    const QPointF d = t.map(line.origin + at[i]);
    cells[i].reset();
    // Glyph positions are cut to 26.6 fixed point toward zero: a picture
    // holds for the fraction of a pixel only where that is a cut downward.
    if (d.x() < 0 || d.y() < 0 || d.x() > 1e6 || d.y() > 1e6) continue;
    const int x64 = int(d.x() * 64);
    const int y64 = int(d.y() * 64);
    Cell c = cellFor(glyphs[i], QPoint(x64 & 63, y64 & 63), t);
    if (!c.known) continue;
    places[i] = QPoint(x64 >> 6, y64 >> 6) + c.at;
    pixels[i] = QRect(places[i], c.picture.size());
    cells[i] = std::move(c);
  }
  const QRect shown = t.mapRect(QRectF(area)).toAlignedRect();
  const QRect plain = t.mapRect(QRectF(flat)).toRect();
  const QTransform toLogical = t.inverted();
  QList<quint32> blended;
  QList<QPointF> blendedAt;
  bool sourceSet = false;
  for (qsizetype i = 0; i < n; ++i) {
    bool alone = cells[i].has_value() && (cells[i]->picture.isNull() || plain.contains(pixels[i]));
    for (qsizetype j = 0; alone && j < n; ++j)
      if (j != i && (!cells[j] || pixels[i].intersects(pixels[j]))) alone = false;
    if (!alone) {
      blended.append(glyphs[i]);
      blendedAt.append(at[i]);
      continue;
    }
    if (cells[i]->picture.isNull() || !pixels[i].intersects(shown)) continue;
    if (!sourceSet) {
      p.setCompositionMode(QPainter::CompositionMode_Source);
      sourceSet = true;
    }
    p.drawImage(toLogical.map(QPointF(places[i])), cells[i]->picture);
  }
  if (sourceSet) p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (blended.isEmpty()) return;
  QGlyphRun rest = line.run;
  rest.setGlyphIndexes(blended);
  rest.setPositions(blendedAt);
  p.drawGlyphRun(line.origin, rest);
}

}  // namespace vzr::gui
