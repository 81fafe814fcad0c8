#pragma once

#include <QLineEdit>
#include <QMainWindow>
#include <QScrollBar>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/main_layout.h"
#include "app/main_window.h"
#include "gui/control_binder.h"
#include "gui/layout_widgets.h"
#include "gui/port_selector.h"
#include "gui/qt_canvas.h"
#include "window/controls.h"

namespace vzr::gui {

/// The main window on screen: widgets created from the layout table, each
/// bound to its control in the core. It forwards the operator's actions to
/// the core and, after every event, draws what changed. Nothing here decides.
class MainView : public QMainWindow {
  Q_OBJECT
 public:
  /// `canvases`: the thickness and the rate plot's canvases when the caller
  /// owns them (the program draws on them before the view exists); without
  /// them the view makes its own.
  explicit MainView(double logicalDpi, std::array<QtCanvas*, 2> canvases = {nullptr, nullptr});

  /// Connects the view to the core; the core must outlive the view.
  void attach(MainWindow* core);
  /// Draws every control whose state differs from what is on screen; true
  /// when anything changed.
  bool render();

  /// The widgets by control name (and row 1..8 for the table's arrays).
  QWidget* widget(std::string_view name, int row = 0) const { return widgets_.widget(name, row); }
  PlotWidget* plot(int index) const { return plots_[index]; }
  QAction* menuAction(std::string_view name) const { return widgets_.action(name); }
  QWidget* client() const { return client_; }
  /// The areas, in global coordinates, that the operator watches during a
  /// run: the live thickness and threshold, frequency, rate, elapsed time,
  /// the generation indicator, the run button, both plots, and the widget
  /// being typed into. A notice is placed clear of them.
  std::vector<QRect> watchedAreas() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// A table cell or the KCAL box, as the core names it.
  struct Field {
    bool kcal = false;
    CellColumn column = CellColumn::tabporthic;
    int row = 0;
  };
  /// Where the core takes what is typed into the text box of `e`.
  static std::optional<Field> fieldOf(const LayoutElement& e);
  void build();
  void buildMenus();
  /// A command of the file menu: the core's entry point, then a render.
  void fileCommand(void (MainWindow::*command)());
  QWidget* createElement(const LayoutElement& e);
  void bindField(QLineEdit* edit, Field field);
  void connectEditorMenus();
  void fieldEdited(QLineEdit* edit, const Field& field);
  bool focusEvent(const Field& field, QEvent* event);
  /// Enter on a watched widget; true when the event is taken.
  bool keyEvent(QObject* watched, QEvent* event);
  /// A press on the pressable label of `e`: a row label or the rate scale.
  void pressed(const LayoutElement& e, MouseButton button);
  /// Runs one operator action on the core and draws the result. An action
  /// that arrives while another is still running (a press replayed when the
  /// pop-up menu closes, say) waits until that one has finished.
  void operatorAction(std::function<void()> action);

  LayoutWidgets widgets_;
  ControlBinder binder_;
  MainWindow* core_ = nullptr;
  QWidget* client_ = nullptr;
  QScrollBar* pages_ = nullptr;
  // Ends with the view, before its widgets do: the list loses the focus
  // while it goes, and the selector's functions reach into the view.
  std::unique_ptr<PortSelector> portSelector_;
  std::map<const QObject*, Field> fields_;
  std::vector<std::function<void()>> pendingActions_;
  bool inAction_ = false;
  ScrollBar shownScroll_{-1, -1, -1};
  std::array<QtCanvas*, 2> canvases_;
  PlotWidget* plots_[2] = {nullptr, nullptr};
  bool rendering_ = false;
};

/// Fonts as designed, with the metric-compatible stand-ins for the fonts a
/// Linux machine lacks.
void installFontSubstitutes();

}  // namespace vzr::gui
