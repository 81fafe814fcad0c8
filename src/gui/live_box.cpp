/*
 * Shows one line of read-only text as a read-only QLineEdit would, split between a widget that
 * paints the panel and a child that paints the line. A new text marks the layout stale and
 * repaints the child, narrowed to the changed glyphs where old and new text can be compared glyph
 * by glyph. The child's paint event calls back into the box, which paints the panel first if the
 * child is opaque, then draws glyph cells, a glyph run or a full text layout. Geometry and opacity
 * are settled together on show, move, resize, style change and a change of the parent's palette.
 * The scroll offset, the last drawn glyphs and the panel picture carry over between paints.
 */
#include "gui/live_box.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QtMath>

#include "gui/line_placement.h"
#include "gui/plain_background.h"

namespace vzr::gui {

namespace {

/// Read as a read-only text: its name and value are the text shown.
class LiveBoxAccessible : public QAccessibleWidget {
 public:
  explicit LiveBoxAccessible(LiveBox* box) : QAccessibleWidget(box, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name || t == QAccessible::Value)
      return static_cast<const LiveBox*>(widget())->text();
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    return s;
  }

  // The child that draws the line is no part of what is read.
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// Qt also calls a factory with the names of an object's base classes, so the key is compared
// before the cast. Null lets Qt go on to its other factories.
QAccessibleInterface* accessibleLiveBox(const QString& key, QObject* object) {
  if (key == QLatin1String(LiveBox::staticMetaObject.className()))
    if (auto* box = qobject_cast<LiveBox*>(object)) return new LiveBoxAccessible(box);
  return nullptr;
}

// The text as a QLineEdit lays it out: control characters and separators
// show as blanks.
// The middle of `picture` where it is all one colour: its edges shrunk
// until none holds another colour, in device pixels.
std::optional<FlatPanel> flatPart(const QImage& picture) {
  if (picture.isNull()) return std::nullopt;
  const QRgb middle = picture.pixel(picture.width() / 2, picture.height() / 2);
  const auto plainRow = [&](int y, int left, int right) {
    for (int x = left; x <= right; ++x)
      if (picture.pixel(x, y) != middle) return false;
    return true;
  };
  const auto plainColumn = [&](int x, int top, int bottom) {
    for (int y = top; y <= bottom; ++y)
      if (picture.pixel(x, y) != middle) return false;
    return true;
  };
  QRect r = picture.rect();
  // Each pass takes at most one row or column off each side, until a pass changes nothing. The
  // rectangle can become empty in mid-pass, so it is tested again before each further side is
  // read. A 6x4 picture with a one-pixel frame loses all four edges in the first pass, and the
  // second leaves the 4x2 area at (1, 1).
  for (bool shrunk = true; shrunk && r.isValid();) {
    shrunk = false;
    if (!plainRow(r.top(), r.left(), r.right())) r.setTop(r.top() + 1), shrunk = true;
    if (r.isValid() && !plainRow(r.bottom(), r.left(), r.right()))
      r.setBottom(r.bottom() - 1), shrunk = true;
    if (r.isValid() && !plainColumn(r.left(), r.top(), r.bottom()))
      r.setLeft(r.left() + 1), shrunk = true;
    if (r.isValid() && !plainColumn(r.right(), r.top(), r.bottom()))
      r.setRight(r.right() - 1), shrunk = true;
  }
  if (!r.isValid()) return std::nullopt;
  // Plain edges do not prove a plain inside: a spot in the middle of the area would pass the loop
  // above, so every row is read.
  for (int y = r.top(); y <= r.bottom(); ++y)
    if (!plainRow(y, r.left(), r.right())) return std::nullopt;
  return FlatPanel{middle, r};
}

// Characters are replaced one for one, so the length stays the same and the cursor position after
// the last character of the raw text also holds in the layout. A tab is kept.
QString displayed(QString text) {
  for (QChar& c : text)
    if ((c.unicode() < 0x20 && c.unicode() != 0x09) || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator || c == QChar::ObjectReplacementCharacter)
      c = QChar(0x20);
  return text;
}

}  // namespace

/// Covers the box's contents and draws the line there.
class LiveBox::Line : public QWidget {
 public:
  explicit Line(LiveBox* box) : QWidget(box), box_(*box) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    // The event's rectangle is in the child's coordinates; the box expects its own.
    box_.paintLine(p, event->rect().translated(pos()));
  }

 private:
  LiveBox& box_;
};

LiveBox::LiveBox(const QString& text, QWidget* parent)
    : QWidget(parent), text_(text), line_(new Line(this)) {
  // The static's initialiser runs once, so the factory is installed once however many boxes are
  // made.
  static const bool readable = (QAccessible::installFactory(accessibleLiveBox), true);
  (void)readable;
  setBackgroundRole(QPalette::Base);
  setFocusPolicy(Qt::NoFocus);
}

void LiveBox::setText(const QString& text) {
  if (text == text_) return;
  // Where a number changes some of its glyphs in place, only their part of
  // the line is repainted.
  std::optional<QRect> part;
  // The comparison is with what the last paint drew, not with the previous text, so several
  // changes between two paints are each measured against the pixels on screen.
  if (drawn_ && line_->isVisible()) {
    // Placing the line moves the scroll, so a copy is used here; the paint itself advances the
    // kept one.
    int scroll = scroll_;
    if (const std::optional<GlyphLine> next = glyphLine(text, scroll))
      part = changedArea(*drawn_, *next);
  }
  text_ = text;
  isLaidOut_ = false;
  if (part)
    line_->update(part->translated(-line_->pos()));
  else
    line_->update();
  if (QAccessible::isActive()) {
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
  }
}

void LiveBox::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  line_->update();
}

// The attribute is the only record of what settleLine decided. While it is set Qt paints nothing
// beneath the child, so the child must fill its whole rectangle.
bool LiveBox::linePaintsBeneath() const {
  return line_->testAttribute(Qt::WA_OpaquePaintEvent);
}

QStyleOptionFrame LiveBox::panel() const {
  QStyleOptionFrame option;
  option.initFrom(this);
  option.rect = contentsRect();
  option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
  option.features = QStyleOptionFrame::None;
  return option;
}

QRect LiveBox::lineClip(const QStyleOptionFrame& panel) const {
  return style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
}

// Lays the text out on first use and keeps the result until the text, font or layout direction
// clears the flag. The line belongs to the layout and is replaced with it. Alignment plays no part
// here, as it only affects placing.
const QTextLine& LiveBox::laidOut() const {
  if (isLaidOut_) return textLine_;
  layout_.setFont(font());
  layout_.setText(displayed(text_));
  layout_.setCacheEnabled(true);
  QTextOption option = layout_.textOption();
  option.setTextDirection(layoutDirection());
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  layout_.setTextOption(option);
  layout_.beginLayout();
  textLine_ = layout_.createLine();
  layout_.endLayout();
  isLaidOut_ = true;
  return textLine_;
}

void LiveBox::paintEvent(QPaintEvent*) {
  // The panel; its contents, under the line's child, are that child's.
  const QStyleOptionFrame option = panel();
  QPainter p(this);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &p, this);
}

std::optional<FlatPanel> LiveBox::panelBeneathLine(QPainter& p,
                                                   const QStyleOptionFrame& option) const {
  // The line's child paints the panel's contents over the parent's colour,
  // as Qt would compose them there: from a picture where that lands on
  // whole device pixels, else drawn.
  const QColor beneath = backgroundOf(*parentWidget()).color();
  const QPaintEngine* engine = p.paintEngine();
  const QTransform t = p.deviceTransform();
  const qreal ratio = t.m11();
  const QPoint at = line_->pos();
  // The picture is used only when painting into an image, with one scale for both axes, no
  // rotation and every edge on a whole device pixel. At a ratio of 1.25 a child at x = 4 lands on
  // 5 and may use it; one at x = 3 lands on 3.75, so its panel is drawn directly.
  if (engine == nullptr || engine->paintDevice()->devType() != QInternal::Image ||
      t.type() > QTransform::TxScale || t.m22() != ratio || !wholePixel(t.dx()) ||
      !wholePixel(t.dy()) || !wholePixel(at.x() * ratio) || !wholePixel(at.y() * ratio) ||
      !wholePixel(line_->width() * ratio) || !wholePixel(line_->height() * ratio)) {
    p.fillRect(line_->rect(), beneath);
    p.save();
    p.translate(-at);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &p, this);
    p.restore();
    return std::nullopt;
  }
  // The key holds what the picture was made from; a difference in one field makes it anew.
  const PictureKey key{line_->size(),
                       ratio,
                       static_cast<const QImage*>(engine->paintDevice())->format(),
                       int(option.state),
                       option.palette.cacheKey(),
                       int(option.palette.currentColorGroup()),
                       beneath.rgba()};
  if (picture_.isNull() || !(key == pictureKey_)) {
    picture_ = QImage(line_->size() * ratio, key.format);
    picture_.setDevicePixelRatio(ratio);
    picture_.fill(beneath);
    QPainter on(&picture_);
    on.translate(-at);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &on, this);
    pictureKey_ = key;
    pictureFlat_ = flatPart(picture_);
  }
  const QPainter::CompositionMode mode = p.compositionMode();
  // Source mode copies the pixels instead of blending them over what is there. The old mode is put
  // back because the same painter draws the text next.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QPoint(0, 0), picture_);
  p.setCompositionMode(mode);
  return pictureFlat_;
}

void LiveBox::paintLine(QPainter& p, const QRect& area) {
  // What a read-only QLineEdit without focus draws in its contents: its
  // line, placed and scrolled as it places and scrolls it.
  const QStyleOptionFrame option = panel();
  // This comes before the translation and the clip below, because the panel is painted in the
  // child's coordinates and the line in the box's.
  const std::optional<FlatPanel> beneath =
      linePaintsBeneath() ? panelBeneathLine(p, option) : std::nullopt;
  const QRect r = lineClip(option);
  p.translate(-line_->pos());
  p.setClipRect(r);
  p.setPen(palette().text().color());
  // A number's glyphs side by side, where they are all its line would be.
  drawn_ = glyphLine(text_, scroll_);
  if (drawn_ && beneath) {
    // The whole logical pixels of the picture's plain part, in the box's
    // coordinates.
    const qreal ratio = picture_.devicePixelRatio();
    // Starts round up and ends round down, so no logical pixel reaches outside the plain part; the
    // -1 is for QRect's inclusive corner. At a ratio of 1.5, device columns 1 to 10 give
    // ceil(0.67) = 1 and floor(7.33) - 1 = 6, so logical columns 1 to 6.
    const QRect& a = beneath->area;
    const QRect plain(
        QPoint(qCeil(a.x() / ratio), qCeil(a.y() / ratio)),
        QPoint(qFloor((a.x() + a.width()) / ratio) - 1, qFloor((a.y() + a.height()) / ratio) - 1));
    cells_.draw(p, *drawn_, p.pen(), QColor::fromRgba(beneath->colour),
                plain.translated(line_->pos()), area);
    return;
  }
  if (drawn_) {
    p.drawGlyphRun(drawn_->origin, drawn_->run);
    return;
  }
  const QFontMetrics fm = fontMetrics();
  const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment_);
  const QTextLine& l = laidOut();
  const LinePlace place = placeLine(r, fm, metricsOf(l, fm, text_), align, scroll_);
  layout_.draw(&p, place.origin, {}, r);
}

std::optional<GlyphLine> LiveBox::glyphLine(const QString& text, int& scroll) {
  if (layoutDirection() != Qt::LeftToRight) return std::nullopt;
  GlyphLine line;
  LineMetrics metrics;
  if (!glyphs_.layOut(font(), text, line.run, metrics)) return std::nullopt;
  const LinePlace place = placeLine(lineClip(panel()), fontMetrics(), metrics,
                                    QStyle::visualAlignment(layoutDirection(), alignment_), scroll);
  // Placing gives the top left of the line, but a glyph run is drawn from its baseline, one ascent
  // lower.
  line.origin = QPointF(place.origin) + QPointF(0, metrics.ascent);
  line.clipped = true;
  return line;
}

void LiveBox::settleLine() {
  const QRect r = lineClip(panel());
  line_->setGeometry(r);
  bool alone = parentPlain(*this);
  if (alone) {
    const QRect there = r.translated(pos());
    // Children are listed from the bottom of the stack up, so those before this box lie beneath it
    // and the search can stop here. One that overlaps the line's area would be painted over by an
    // opaque child.
    for (const QObject* o : parentWidget()->children()) {
      if (o == this) break;
      const auto* w = qobject_cast<const QWidget*>(o);
      if (w != nullptr && !w->isWindow() && w->geometry().intersects(there)) {
        alone = false;
        break;
      }
    }
  }
  line_->setAttribute(Qt::WA_OpaquePaintEvent, alone);
  // The parent's background may stop being one colour.
  if (alone)
    parentWidget()->installEventFilter(this);
  else if (parentWidget() != nullptr)
    parentWidget()->removeEventFilter(this);
}

void LiveBox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
    isLaidOut_ = false;
  // Another style may give the line a different contents rectangle.
  if (event->type() == QEvent::StyleChange) settleLine();
  QWidget::changeEvent(event);
}

void LiveBox::showEvent(QShowEvent* event) {
  settleLine();
  QWidget::showEvent(event);
}

void LiveBox::moveEvent(QMoveEvent* event) {
  settleLine();
  QWidget::moveEvent(event);
}

void LiveBox::resizeEvent(QResizeEvent* event) {
  settleLine();
  QWidget::resizeEvent(event);
}

// Only watches: the parent still receives its palette change.
bool LiveBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::PaletteChange) {
    settleLine();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace vzr::gui
