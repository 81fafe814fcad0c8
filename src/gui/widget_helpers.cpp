/*
 * Translates the core's units, texts, colours, fonts and mouse buttons into Qt's terms or back,
 * and holds small widget operations. The functions keep no state between calls.
 */
#include "gui/widget_helpers.h"

#include <QMouseEvent>
#include <QPalette>
#include <cmath>

namespace vzr::gui {

// At 96 dpi, 15 twips make one pixel.
int TwipScale::px(int twips) const {
  return static_cast<int>(std::lround(twips * dpi_ / kTwipsPerInch));
}

QRect TwipScale::rect(int left, int top, int width, int height) const {
  // Edges are rounded, not sizes, so neighbouring elements keep their spacing.
  const int x = px(left);
  const int y = px(top);
  // At 96 dpi, left 7 and width 16 give edges 0 and 2, so the width is 2, though 16 twips alone
  // round to 1.
  return {x, y, px(left + width) - x, px(top + height) - y};
}

QString qs(std::string_view s) {
  // The length is passed because a string_view need not end in a null.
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
    case Align::TopLeft:
      return Qt::AlignLeft | Qt::AlignTop;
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
  // Widget kinds fill their background from different palette roles, so all three are set.
  for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
    p.setColor(QPalette::Active, role, qc(c));
    p.setColor(QPalette::Inactive, role, qc(c));
    p.setColor(QPalette::Disabled, role, qc(c));
  }
  w->setPalette(p);
}

void showWindow(QWidget* window, bool visible) {
  if (!visible) {
    window->hide();
    return;
  }
  window->show();
  // Showing alone may leave an already visible window behind others.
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

std::optional<MouseButton> pressOf(const QEvent& event) {
  if (event.type() != QEvent::MouseButtonPress && event.type() != QEvent::MouseButtonDblClick)
    return std::nullopt;
  // The cast is valid because both accepted types are delivered as QMouseEvent.
  return mouseButton(static_cast<const QMouseEvent&>(event).button());
}

}  // namespace vzr::gui
