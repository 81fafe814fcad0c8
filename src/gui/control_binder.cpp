#include "gui/control_binder.h"

#include <QStyle>

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolTip>

#include "gui/live_box.h"
#include "gui/number_label.h"
#include "gui/widget_helpers.h"

namespace vzr::gui {
namespace {

// Background, border (labels), enabled, tooltip and visibility, where `now`
// differs from `was` (all of them when `first`).
void applyState(QWidget* w, QLabel* label, const Control& now, const Control& was, bool first) {
  if (first || now.background != was.background) setBackground(w, now.background);
  if ((first || now.border != was.border) && label != nullptr)
    label->setFrameShape(now.border ? QFrame::Box : QFrame::NoFrame);
  if (first || now.enabled != was.enabled) w->setEnabled(now.enabled);
  if (first || now.tooltip != was.tooltip) {
    w->setToolTip(qs(now.tooltip));
    // A tooltip on screen keeps the text it was shown with; one that shows
    // live figures (the time to go) follows them while the operator reads
    // it over its widget.
    // Asking for the pointer is a round trip to the window system: only
    // while a tooltip is shown.
    if (!first && QToolTip::isVisible() && QToolTip::text() == qs(was.tooltip)) {
      const QPoint cursor = QCursor::pos();
      if (w->rect().contains(w->mapFromGlobal(cursor)))
        QToolTip::showText(cursor, qs(now.tooltip), w);
    }
  }
  if (first || now.visible != was.visible) w->setVisible(now.visible);
}

}  // namespace

void ControlBinder::bind(const Control& control, QWidget* widget, bool fitText) {
  Binding b;
  b.control = &control;
  b.widget = widget;
  b.label = qobject_cast<QLabel*>(widget);
  b.number = dynamic_cast<NumberLabel*>(widget);
  b.edit = qobject_cast<QLineEdit*>(widget);
  b.live = qobject_cast<LiveBox*>(widget);
  b.combo = qobject_cast<QComboBox*>(widget);
  b.button = qobject_cast<QPushButton*>(widget);
  b.typable = b.edit != nullptr && !b.edit->isReadOnly();
  if (b.typable) {
    // Asking every box for its text at every drawing cost more than the
    // rest of a drawing that changed nothing.
    b.edited = std::make_shared<bool>(true);
    QObject::connect(b.edit, &QLineEdit::textChanged, b.edit,
                     [edited = b.edited] { *edited = true; });
  }
  b.fitText = fitText;
  b.designFont = widget->font();
  bindings_.push_back(std::move(b));
}

void ControlBinder::bind(const MenuItem& item, QAction* action) {
  items_.push_back({&item, action, action->isEnabled()});
}

void ControlBinder::bindTitle(const std::string& title, QWidget* window) {
  titles_.push_back({&title, window, {}});
}

void ControlBinder::bindShown(const bool& visible, QWidget* window) {
  windows_.push_back({&visible, window, false});
}

void ControlBinder::windowClosed(QWidget* window) {
  for (Shown& w : windows_)
    if (w.window == window) w.drawn = false;
}

bool ControlBinder::render() {
  bool changed = false;
  for (Binding& b : bindings_) {
    // A text box the operator can type into may hold other text than was drawn.
    const bool typedOver = b.typable && *b.edited && b.edit->text() != b.text;
    if (b.typable) *b.edited = false;
    if (!b.first && *b.control == b.shown && !typedOver) continue;
    const QSignalBlocker block(b.widget);
    apply(b);
    changed = true;
  }
  for (Title& t : titles_) {
    if (*t.title == t.shown) continue;
    t.window->setWindowTitle(qs(*t.title));
    t.shown = *t.title;
    changed = true;
  }
  for (Item& i : items_) {
    if (i.enabled == i.item->enabled) continue;
    i.action->setEnabled(i.item->enabled);
    i.enabled = i.item->enabled;
    changed = true;
  }
  for (Shown& w : windows_) {
    if (*w.visible == w.drawn) continue;
    w.drawn = *w.visible;
    showWindow(w.window, w.drawn);
    changed = true;
  }
  return changed;
}

void ControlBinder::apply(Binding& b) {
  const Control& now = *b.control;
  bool rewrite = b.first || now.text != b.shown.text;
  if (rewrite) b.text = qs(now.text);
  // A text box must end up showing the program's text even when that did not
  // change but the operator typed something else; equal texts are left alone,
  // since setText would move the caret of a box being typed into.
  if (b.edit) rewrite = b.edit->text() != b.text;
  if (rewrite) {
    if (b.number)
      b.number->setText(b.text);
    else if (b.label)
      b.label->setText(b.text);
    else if (b.edit)
      b.edit->setText(b.text);
    else if (b.live)
      b.live->setText(b.text);
    else if (b.combo)
      b.combo->setEditText(b.text);
    else if (b.button)
      b.button->setText(b.text);
    if (b.fitText) fitFont(b, b.text);
  }
  applyState(b.widget, b.label, now, b.shown, b.first);
  b.shown = now;
  b.first = false;
}

void ControlBinder::fitFont(Binding& b, const QString& text) {
  // A number display never cuts digits off: when the text is wider than the
  // box at the designed size, the font shrinks until it fits. The digits of
  // the font have one width, so the fitted size depends only on the text's
  // shape (its digits taken as 0), and a frequency changing ten times a
  // second measures its text once.
  QString shape = text;
  for (QChar& ch : shape)
    if (ch.isDigit()) ch = QLatin1Char('0');
  auto it = b.fitted.find(shape);
  if (it == b.fitted.end()) {
    QFont f = b.designFont;
    // A line edit's text lies inside its frame, 2 px in from it on each side.
    int frame = 0;
    if (b.edit != nullptr && b.edit->hasFrame())
      frame = b.widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b.widget);
    const int room = b.widget->contentsRect().width() - 2 * frame - 4;
    while (f.pointSizeF() > 6.0 && QFontMetrics(f).horizontalAdvance(text) > room)
      f.setPointSizeF(f.pointSizeF() * 0.95);
    it = b.fitted.emplace(shape, f).first;
  }
  if (it->second != b.widget->font()) b.widget->setFont(it->second);
}

}  // namespace vzr::gui
