#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>
#include <string_view>

#include "app/main_layout.h"
#include "base/colour.h"
#include "window/controls.h"

namespace vzr::gui {

/// Converts layout units (1/1440 inch) to the screen's logical pixels.
class TwipScale {
 public:
  explicit TwipScale(double logicalDpi) : dpi_(logicalDpi) {}
  /// A length, rounded to the nearest pixel.
  int px(int twips) const;
  /// A rectangle whose edges are rounded, so that neighbours keep their spacing.
  QRect rect(int left, int top, int width, int height) const;

 private:
  double dpi_;
};

/// A UTF-8 text of the core as a QString.
QString qs(std::string_view s);
/// A colour of the core as a QColor.
QColor qc(Rgb c);
/// A layout alignment, vertically centred.
Qt::Alignment qalign(Align a);
/// The design font (its family mapped by the font substitutes).
QFont qfont(const FontSpec& f);
/// The widget's background in every state, whatever its kind.
void setBackground(QWidget* w, Rgb c);

/// A widget drawn from a control of the core, with what it shows now.
struct ControlBinding {
  const Control* control;
  QWidget* widget;
  Control shown{};
  bool first = true;
};

/// Draws what changed since the last call (everything the first time) on a
/// label, line edit or push button: text, background, border (labels),
/// enabled, tooltip and visibility. The caller blocks the widget's signals.
void applyControl(ControlBinding& b);

/// The part of applyControl besides the text: background, border (labels),
/// enabled, tooltip and visibility, where `now` differs from `was` (all of
/// them when `first`).
void applyControlState(QWidget* w, const Control& now, const Control& was, bool first);

/// Shows a window in front and active, or hides it.
void showWindow(QWidget* window, bool visible);

/// The core's name for a Qt mouse button.
MouseButton mouseButton(Qt::MouseButton b);

}  // namespace vzr::gui
