#include "gui/widget_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <cmath>

namespace vzr::gui {

int TwipScale::px(int twips) const {
  return static_cast<int>(std::lround(twips * dpi_ / kTwipsPerInch));
}

QRect TwipScale::rect(int left, int top, int width, int height) const {
  // Edges are rounded, not sizes, so neighbouring elements keep their spacing.
  const int x = px(left);
  const int y = px(top);
  return {x, y, px(left + width) - x, px(top + height) - y};
}

QString qs(std::string_view s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QColor qc(Rgb c) {
  return QColor(c.r, c.g, c.b);
}

Qt::Alignment qalign(Align a) {
  switch (a) {
    case Align::Centre:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case Align::Right:
      return Qt::AlignRight | Qt::AlignVCenter;
    case Align::Left:
      break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

QFont qfont(const FontSpec& f) {
  QFont font(qs(f.family));
  font.setPointSizeF(f.points);
  font.setBold(f.bold);
  return font;
}

void setBackground(QWidget* w, Rgb c) {
  QPalette p = w->palette();
  for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
    p.setColor(QPalette::Active, role, qc(c));
    p.setColor(QPalette::Inactive, role, qc(c));
    p.setColor(QPalette::Disabled, role, qc(c));
  }
  w->setPalette(p);
}

void applyControl(ControlBinding& b) {
  const Control& now = *b.control;
  Control& was = b.shown;
  QWidget* w = b.widget;
  if (b.first || now.text != was.text) {
    const QString text = qs(now.text);
    if (auto* l = qobject_cast<QLabel*>(w))
      l->setText(text);
    else if (auto* t = qobject_cast<QLineEdit*>(w))
      t->setText(text);
    else if (auto* pb = qobject_cast<QPushButton*>(w))
      pb->setText(text);
  }
  applyControlState(w, now, was, b.first);
  was = now;
  b.first = false;
}

void applyControlState(QWidget* w, const Control& now, const Control& was, bool first) {
  if (first || now.background != was.background) setBackground(w, now.background);
  if (first || now.border != was.border) {
    if (auto* l = qobject_cast<QLabel*>(w))
      l->setFrameShape(now.border ? QFrame::Box : QFrame::NoFrame);
  }
  if (first || now.enabled != was.enabled) w->setEnabled(now.enabled);
  if (first || now.tooltip != was.tooltip) w->setToolTip(qs(now.tooltip));
  if (first || now.visible != was.visible) w->setVisible(now.visible);
}

void showWindow(QWidget* window, bool visible) {
  if (!visible) {
    window->hide();
    return;
  }
  window->show();
  window->raise();
  window->activateWindow();
}

MouseButton mouseButton(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton:
      return MouseButton::Left;
    case Qt::RightButton:
      return MouseButton::Right;
    case Qt::MiddleButton:
      return MouseButton::Middle;
    default:
      return MouseButton::Other;
  }
}

}  // namespace vzr::gui
