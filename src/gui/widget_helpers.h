#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>
#include <string_view>

#include "app/layout_element.h"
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
/// A layout alignment (vertically centred, except TopLeft).
Qt::Alignment qalign(Align a);
/// The design font (its family mapped by the font substitutes).
QFont qfont(const FontSpec& f);
/// The widget's background in every state, whatever its kind.
void setBackground(QWidget* w, Rgb c);

/// Shows a window in front and active, or hides it.
void showWindow(QWidget* window, bool visible);

/// The core's name for a Qt mouse button.
MouseButton mouseButton(Qt::MouseButton b);

/// The button of a mouse press; nothing for any other event. The second
/// press of a quick pair, which Qt reports as a double click, is a press too.
std::optional<MouseButton> pressOf(const QEvent& event);

}  // namespace vzr::gui
