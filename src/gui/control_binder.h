#pragma once

#include <QFont>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/layout_element.h"
#include "gui/layout_widgets.h"
#include "window/controls.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vzr::gui {

class LiveBox;
class NumberLabel;

/// Draws the core's controls on their widgets. For every bound control it
/// keeps what it drew, and render() applies only what differs from that
/// (everything the first time), with the widget's signals blocked, so that
/// a drawing never comes back as an operator's action. A text box is
/// compared by its own text: whatever the operator typed and the program did
/// not keep is replaced, and a box that already shows the program's text is
/// left alone, so that its caret stays where it is.
class ControlBinder {
 public:
  /// Draws `control` on `widget`: a QLabel, QLineEdit, QComboBox (its edit
  /// text) or QPushButton. With `fitText` the widget's font, as it is now,
  /// shrinks when the text would not fit at that size. Both must outlive
  /// the binder.
  void bind(const Control& control, QWidget* widget, bool fitText = false);
  /// Makes `action` available as `item` says.
  void bind(const MenuItem& item, QAction* action);
  /// Sets `window`'s title to `title` whenever that changes; while it is
  /// empty, the window keeps the title it was built with.
  void bindTitle(const std::string& title, QWidget* window);
  /// Shows `window` in front and active, or hides it, whenever `visible`
  /// differs from what was drawn; the window starts as drawn hidden.
  void bindShown(const bool& visible, QWidget* window);
  /// The operator has closed `window`, which Qt has hidden: it counts as
  /// drawn hidden.
  void windowClosed(QWidget* window);
  /// Binds every element and menu item of `widgets` that shows one of
  /// `controls`, each as its layout says.
  template <class Controls>
  void bindLayout(const Controls& controls, const LayoutWidgets& widgets);
  /// Binds a window whose controls have a caption and a visibility (the
  /// windows of the library): those, and its widgets as its layout says.
  template <class Controls>
  void bindWindow(const Controls& controls, const LayoutWidgets& widgets, QWidget* window) {
    bindLayout(controls, widgets);
    bindTitle(controls.caption, window);
    bindShown(controls.visible, window);
  }

  /// Draws what changed since the last call; true when anything did.
  bool render();

 private:
  struct Binding {
    const Control* control = nullptr;
    QWidget* widget = nullptr;
    QLabel* label = nullptr;
    NumberLabel* number = nullptr;  ///< a label that repaints only what changes
    QLineEdit* edit = nullptr;      ///< a text box, compared by its own text
    LiveBox* live = nullptr;
    QComboBox* combo = nullptr;
    QPushButton* button = nullptr;
    bool typable = false;  ///< the operator can type into the box
    /// The box's text may have changed since it was last compared: set by
    /// its textChanged, which the binder's own writes (signals blocked) do
    /// not send. Shared with the connection, which may outlive the binder.
    std::shared_ptr<bool> edited;
    bool fitText = false;
    bool first = true;
    Control shown;
    QString text;  ///< the control's text, converted once per change
    QFont designFont;
    std::map<QString, QFont> fitted;  ///< fitted font by text shape
  };
  struct Title {
    const std::string* title;
    QWidget* window;
    std::string shown;
  };
  struct Shown {
    const bool* visible;
    QWidget* window;
    bool drawn;
  };
  static void apply(Binding& b);
  static void fitFont(Binding& b, const QString& text);

  std::vector<Binding> bindings_;
  struct Item {
    const MenuItem* item;
    QAction* action;
    bool enabled;  ///< as last set; only the binder sets it
  };
  std::vector<Item> items_;
  std::vector<Title> titles_;
  std::vector<Shown> windows_;
};

template <class Controls>
void ControlBinder::bindLayout(const Controls& controls, const LayoutWidgets& widgets) {
  for (const LayoutWidgets::Placed& p : widgets.placed()) {
    if (const Control* c = boundControl(controls, *p.element))
      bind(*c, p.widget, (p.element->flags & kFitText) != 0);
  }
  if constexpr (requires(const MenuSpec& spec) { boundItem(controls, spec); }) {
    for (const LayoutWidgets::Entry& m : widgets.entries()) {
      if (const MenuItem* item = boundItem(controls, *m.item)) bind(*item, m.action);
    }
  }
}

}  // namespace vzr::gui
