#include "gui/display_box.h"

#include "gui/line_placement.h"
#include "gui/plain_background.h"

#include <QApplication>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>
#include <cmath>

namespace vzr::gui {

namespace {

// A character QLineEdit shows as a blank, or lays out apart from the rest.
bool special(QChar c) {
  return c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
         c == QChar::ObjectReplacementCharacter || c.isHighSurrogate() || c.isLowSurrogate();
}

/// The application's style, except that a display box draws its panel.
class DisplayBoxStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  /// One for all boxes, of the application's style at the time.
  static QStyle* instance() {
    static QPointer<DisplayBoxStyle> style;
    const QString name = QApplication::style()->name();
    if (style.isNull() || style->baseStyle()->name() != name) {
      style = new DisplayBoxStyle(QStyleFactory::create(name));
      style->setParent(QCoreApplication::instance());
    }
    return style.data();
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_PanelLineEdit && option != nullptr && painter != nullptr)
      if (const auto* box = dynamic_cast<const DisplayBox*>(widget))
        if (box->drawPanel(*option, *painter, *baseStyle())) return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
};

// The style a box's panel is drawn with: the one beneath the proxy.
const QStyle& panelStyle(const QWidget& box) {
  const QStyle* style = box.style();
  if (const auto* proxy = qobject_cast<const QProxyStyle*>(style); proxy != nullptr)
    style = proxy->baseStyle();
  return *style;
}

}  // namespace

DisplayBox::DisplayBox(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
  setStyle(DisplayBoxStyle::instance());
}

bool DisplayBox::drawPanel(const QStyleOption& option, QPainter& painter,
                           const QStyle& style) const {
  if (!paintsBackground_) return false;
  // The picture is drawn in the target's own image format over the same
  // background, and lands on whole device pixels: the style's drawing there
  // would give the same pixels. A fractional ratio or offset would not.
  const QPaintEngine* engine = painter.paintEngine();
  const QTransform t = painter.deviceTransform();
  const qreal ratio = t.m11();
  const QImage* picture = nullptr;
  if (option.rect == rect() && engine != nullptr &&
      engine->paintDevice()->devType() == QInternal::Image && t.type() <= QTransform::TxScale &&
      t.m22() == ratio && wholePixel(t.dx()) && wholePixel(t.dy()))
    picture = &pictureOf(option, static_cast<const QImage*>(engine->paintDevice())->format(), ratio,
                         style);
  if (picture == nullptr || picture->isNull()) {
    // The box paints what lies beneath it; the style draws the panel.
    paintBeneath(painter);
    return false;
  }
  // The picture is opaque: copied, not blended, the same pixels.
  const QPainter::CompositionMode mode = painter.compositionMode();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPoint(0, 0), *picture);
  painter.setCompositionMode(mode);
  return true;
}

const QImage& DisplayBox::pictureOf(const QStyleOption& option, QImage::Format format, qreal ratio,
                                    const QStyle& style) const {
  static const QImage none;
  if (!wholePixel(width() * ratio) || !wholePixel(height() * ratio)) return none;
  const QColor beneath = backgroundOf(*parentWidget()).color();
  PanelKey key{size(),
               ratio,
               format,
               int(option.state),
               option.palette.cacheKey(),
               int(option.palette.currentColorGroup()),
               beneath.rgba(),
               {}};
  std::vector<const QImage*> pictures;
  for (const DisplayBox* box : shownBeneath()) {
    const QPoint at = box->pos() - pos();
    if (!wholePixel(at.x() * ratio) || !wholePixel(at.y() * ratio)) return none;
    const QImage& under = box->picture(format, ratio);
    if (under.isNull()) return none;
    key.boxes.emplace_back(under.cacheKey(), at);
    pictures.push_back(&under);
  }
  if (!panel_.isNull() && key == panelKey_) return panel_;
  QImage drawn(size() * ratio, format);
  drawn.setDevicePixelRatio(ratio);
  drawn.fill(beneath);
  {
    QPainter on(&drawn);
    on.setCompositionMode(QPainter::CompositionMode_Source);
    for (std::size_t i = 0; i < pictures.size(); ++i)
      on.drawImage(key.boxes[i].second, *pictures[i]);
    on.setCompositionMode(QPainter::CompositionMode_SourceOver);
    style.drawPrimitive(QStyle::PE_PanelLineEdit, &option, &on, this);
  }
  panel_ = std::move(drawn);
  panelKey_ = std::move(key);
  return panel_;
}

const QImage& DisplayBox::picture(QImage::Format format, qreal ratio) const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  return pictureOf(option, format, ratio, panelStyle(*this));
}

void DisplayBox::paintBeneath(QPainter& painter) const {
  painter.fillRect(rect(), backgroundOf(*parentWidget()).color());
  for (const DisplayBox* box : shownBeneath()) {
    painter.save();
    painter.translate(box->pos() - pos());
    painter.setClipRect(box->rect(), Qt::IntersectClip);
    box->paintBeneath(painter);
    QStyleOptionFrame option;
    box->initStyleOption(&option);
    panelStyle(*box).drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, box);
    painter.restore();
  }
}

std::vector<const DisplayBox*> DisplayBox::shownBeneath() const {
  std::vector<const DisplayBox*> shown;
  for (const QPointer<DisplayBox>& box : beneath_)
    if (!box.isNull() && box->isVisibleTo(parentWidget())) shown.push_back(box.data());
  return shown;
}

bool DisplayBox::textReaches(const QRect& area) const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QRect text = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
  return text.marginsRemoved(textMargins()).translated(pos()).intersects(area);
}

const QTextLayout& DisplayBox::line() const {
  if (text() == lineText_ && font() == lineFont_ && line_.lineCount() == 1) return line_;
  lineText_ = text();
  lineFont_ = font();
  line_.setFont(lineFont_);
  line_.setText(lineText_);
  line_.setCacheEnabled(true);
  QTextOption option = line_.textOption();
  option.setTextDirection(Qt::LeftToRight);
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  line_.setTextOption(option);
  line_.beginLayout();
  line_.createLine();
  line_.endLayout();
  return line_;
}

bool DisplayBox::drawsLineItself() const {
  const QString& shown = text();
  if (qtDraws_ || shown.isEmpty() || !isReadOnly() || hasFocus() || echoMode() != Normal ||
      hasSelectedText() || !inputMask().isEmpty() || !actions().isEmpty() ||
      isClearButtonEnabled() || layoutDirection() != Qt::LeftToRight || !styleSheet().isEmpty() ||
      !qApp->styleSheet().isEmpty() || shown.isRightToLeft())
    return false;
  return std::none_of(shown.begin(), shown.end(), special);
}

void DisplayBox::paintEvent(QPaintEvent* event) {
  if (!drawsLineItself()) {
    QLineEdit::paintEvent(event);
    scrollStale_ = false;
    return;
  }
  // What QLineEdit draws for such a line: its panel, then the line in its
  // contents, placed as it places a line that fits. It lays the line out at
  // every setText; drawing it here spares the rest of its paint.
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  const QRect r = style()
                      ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
                      .marginsRemoved(textMargins());
  const QTextLayout& laidOut = line();
  // A line that fits is placed by the alignment alone, whatever the scroll
  // and the cursor; one that does not QLineEdit draws.
  int scroll = 0;
  const LinePlace place =
      placeLine(r, fontMetrics(), text(), QStyle::visualAlignment(Qt::LeftToRight, alignment()),
                laidOut.lineAt(0), 0, scroll);
  if (!place.fits) {
    // A line too long scrolls by where the cursor was: QLineEdit keeps that.
    QLineEdit::paintEvent(event);
    scrollStale_ = false;
    return;
  }
  QPainter p(this);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
  p.setClipRect(r);
  p.setPen(palette().text().color());
  laidOut.draw(&p, place.origin, {}, r);
  scrollStale_ = true;
}

void DisplayBox::settleScroll() {
  if (!scrollStale_ || !isVisible()) return;
  qtDraws_ = true;
  repaint();
  qtDraws_ = false;
}

void DisplayBox::mousePressEvent(QMouseEvent* event) {
  settleScroll();
  QLineEdit::mousePressEvent(event);
}

void DisplayBox::mouseDoubleClickEvent(QMouseEvent* event) {
  settleScroll();
  QLineEdit::mouseDoubleClickEvent(event);
}

void DisplayBox::settleBackground() {
  paintsBackground_ = stackable_ && parentPlain(*this);
  setAttribute(Qt::WA_OpaquePaintEvent, paintsBackground_);
}

void DisplayBox::settlePlace() {
  // Beneath the box (shown or not: it may be shown later) may lie only
  // display boxes that are themselves stackable, and whose texts, drawn
  // over their kept pictures, stay clear of this box.
  std::vector<QPointer<DisplayBox>> beneath;
  bool stackable = parentWidget() != nullptr;
  if (stackable)
    for (QObject* o : parentWidget()->children()) {
      if (o == this) break;
      auto* w = qobject_cast<QWidget*>(o);
      if (w == nullptr || w->isWindow() || !w->geometry().intersects(geometry())) continue;
      auto* box = dynamic_cast<DisplayBox*>(w);
      if (box == nullptr || !box->stackable_ || box->textReaches(geometry())) {
        stackable = false;
        beneath.clear();
        break;
      }
      beneath.emplace_back(box);
    }
  const bool changed = stackable != stackable_ || beneath != beneath_;
  stackable_ = stackable;
  beneath_ = std::move(beneath);
  settleBackground();
  // The parent repaints a new background around an opaque child, not under
  // it: the box paints it anew. Only such boxes watch the parent, which
  // gets many events.
  if (paintsBackground_)
    parentWidget()->installEventFilter(this);
  else if (parentWidget() != nullptr)
    parentWidget()->removeEventFilter(this);
  if (changed) touchAbove(geometry(), true);
}

void DisplayBox::touchAbove(const QRect& area, bool resettle) const {
  if (parentWidget() == nullptr) return;
  const QObjectList& siblings = parentWidget()->children();
  for (qsizetype i = siblings.indexOf(this) + 1; i > 0 && i < siblings.size(); ++i) {
    auto* box = dynamic_cast<DisplayBox*>(siblings[i]);
    if (box == nullptr || !box->geometry().intersects(area)) continue;
    if (resettle) box->settlePlace();
    // An opaque box above is not repainted by Qt when this one changes,
    // and the pixels it shows over this one's frame are drawn from them.
    box->update(area.intersected(box->geometry()).translated(-box->pos()));
  }
}

bool DisplayBox::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::ReadOnlyChange:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
      // The panel may change: the boxes above draw it over their frames.
      touchAbove(geometry(), false);
      break;
    case QEvent::StyleChange:
      touchAbove(geometry(), true);
      break;
    default:
      break;
  }
  return QLineEdit::event(event);
}

void DisplayBox::showEvent(QShowEvent* event) {
  settlePlace();
  QLineEdit::showEvent(event);
}

void DisplayBox::moveEvent(QMoveEvent* event) {
  settlePlace();
  touchAbove(geometry().united(QRect(event->oldPos(), size())), true);
  QLineEdit::moveEvent(event);
}

void DisplayBox::resizeEvent(QResizeEvent* event) {
  settlePlace();
  const QRect was = event->oldSize().isValid() ? QRect(pos(), event->oldSize()) : geometry();
  touchAbove(geometry().united(was), true);
  QLineEdit::resizeEvent(event);
}

bool DisplayBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::PaletteChange) {
    settleBackground();
    update();
  }
  return QLineEdit::eventFilter(watched, event);
}

}  // namespace vzr::gui
