#include "gui/display_box.h"

#include "gui/plain_background.h"

#include <QApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace vzr::gui {

namespace {

// The parent fills its background with one opaque colour and no sibling
// below the box (shown or not: it may be shown later) reaches into it. The
// pixels around the box's rounded frame are then that colour's.
bool onlyParentBeneath(const QWidget& box) {
  if (!parentPlain(box)) return false;
  for (const QObject* o : box.parentWidget()->children()) {
    if (o == &box) return true;  // the siblings after it lie above it
    const auto* w = qobject_cast<const QWidget*>(o);
    if (w != nullptr && !w->isWindow() && w->geometry().intersects(box.geometry())) return false;
  }
  return false;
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

}  // namespace

DisplayBox::DisplayBox(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
  setStyle(DisplayBoxStyle::instance());
}

bool DisplayBox::drawPanel(const QStyleOption& option, QPainter& painter,
                           const QStyle& style) const {
  if (!paintsBackground_) return false;
  const QColor beneath = backgroundOf(*parentWidget()).color();
  // The picture is drawn in the target's own image format over the same
  // background, and lands on whole device pixels: the style's drawing there
  // would give the same pixels. A fractional ratio or offset would not.
  const QPaintEngine* engine = painter.paintEngine();
  const QTransform t = painter.deviceTransform();
  const qreal ratio = t.m11();
  if (option.rect != rect() || engine == nullptr ||
      engine->paintDevice()->devType() != QInternal::Image || t.type() > QTransform::TxScale ||
      t.m22() != ratio || !wholePixel(t.dx()) || !wholePixel(t.dy()) ||
      !wholePixel(width() * ratio) || !wholePixel(height() * ratio)) {
    // The style draws over the background the box owes its parent.
    painter.fillRect(rect(), beneath);
    return false;
  }
  const PanelKey key{size(),
                     ratio,
                     static_cast<const QImage*>(engine->paintDevice())->format(),
                     int(option.state),
                     option.palette.cacheKey(),
                     int(option.palette.currentColorGroup()),
                     beneath.rgba()};
  if (panel_.isNull() || !(key == panelKey_)) {
    panel_ = QImage(size() * ratio, key.format);
    panel_.setDevicePixelRatio(ratio);
    panel_.fill(beneath);
    QPainter on(&panel_);
    style.drawPrimitive(QStyle::PE_PanelLineEdit, &option, &on, this);
    panelKey_ = key;
  }
  // The picture is opaque: copied, not blended, the same pixels.
  const QPainter::CompositionMode mode = painter.compositionMode();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPoint(0, 0), panel_);
  painter.setCompositionMode(mode);
  return true;
}

void DisplayBox::settleBackground() {
  paintsBackground_ = onlyParentBeneath(*this);
  setAttribute(Qt::WA_OpaquePaintEvent, paintsBackground_);
}

void DisplayBox::settlePlace() {
  settleBackground();
  // The parent repaints a new background around an opaque child, not under
  // it: the box paints it anew. Only such boxes watch the parent, which
  // gets many events.
  if (paintsBackground_)
    parentWidget()->installEventFilter(this);
  else if (parentWidget() != nullptr)
    parentWidget()->removeEventFilter(this);
}

void DisplayBox::showEvent(QShowEvent* event) {
  settlePlace();
  QLineEdit::showEvent(event);
}

void DisplayBox::moveEvent(QMoveEvent* event) {
  settlePlace();
  QLineEdit::moveEvent(event);
}

void DisplayBox::resizeEvent(QResizeEvent* event) {
  settlePlace();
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
