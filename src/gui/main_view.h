#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/main_layout.h"
#include "app/main_window.h"
#include "gui/qt_canvas.h"
#include "gui/widget_helpers.h"
#include "window/controls.h"

namespace vzr::gui {

using vzr::PlotWidget;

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
  QWidget* widget(std::string_view name, int row = 0) const;
  PlotWidget* plot(int index) const { return plots_[index]; }
  QAction* menuAction(std::string_view name) const;
  QWidget* client() const { return client_; }
  /// Tells whether a notice of the program stands on screen; while one does,
  /// Enter acts on nothing in the window.
  void setNoticeStanding(std::function<bool()> standing) { noticeStanding_ = std::move(standing); }
  /// The areas, in global coordinates, that the operator watches during a
  /// run: the live thickness and threshold, frequency, rate, elapsed time,
  /// the generation indicator, the run button, both plots, and the widget
  /// being typed into. A notice is placed clear of them.
  std::vector<QRect> watchedAreas() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Binding {
    const Control* control = nullptr;
    QWidget* widget = nullptr;
    Control shown;
    bool first = true;
    bool fitText = false;  ///< shrink the font so that the whole text shows
    QFont designFont;
    std::map<QString, QFont> fitted;  ///< fitted font by text shape
    QLineEdit* edit = nullptr;        ///< the widget, when the operator can type into it
    QString text;                     ///< the control's text, converted once per change
  };
  /// A table cell or the KCAL box, as the core names it.
  struct Field {
    bool kcal = false;
    CellColumn column = CellColumn::tabporthic;
    int row = 0;
  };
  static Binding binding(const Control* control, QWidget* w, bool fitText);
  static void fitFont(Binding& b, const QString& text);
  /// The port selector's own default behaviours that must not pick a port;
  /// true when the event is taken.
  bool filterPortSelector(QComboBox* cb, QEvent* event);
  void build();
  void buildMenus();
  /// A command of the file menu: the core's entry point, then a render.
  void fileCommand(void (MainWindow::*command)());
  QWidget* createElement(const LayoutElement& e);
  void bindControls();
  void apply(Binding& b);
  void bindField(QLineEdit* edit, Field field);
  void connectEditorMenus();
  void fieldEdited(QLineEdit* edit, const Field& field);
  bool focusEvent(const Field& field, QEvent* event);
  /// Enter on a watched widget; true when the event is taken.
  bool keyEvent(QObject* watched, QEvent* event);
  /// Runs one operator action on the core and draws the result. An action
  /// that arrives while another is still running (a press replayed when the
  /// pop-up menu closes, say) waits until that one has finished.
  void operatorAction(std::function<void()> action);

  TwipScale scale_;
  MainWindow* core_ = nullptr;
  QWidget* client_ = nullptr;
  std::map<std::pair<std::string, int>, QWidget*> widgets_;
  std::map<std::string, QAction*> actions_;
  std::vector<Binding> bindings_;
  std::vector<std::pair<const MenuItem*, QAction*>> menuBindings_;
  std::map<const QObject*, int> rowLabels_;
  std::map<const QObject*, Field> fields_;
  std::vector<std::function<void()>> pendingActions_;
  bool inAction_ = false;
  std::string shownTitle_;
  ScrollBar shownScroll_{-1, -1, -1};
  std::array<QtCanvas*, 2> canvases_;
  PlotWidget* plots_[2] = {nullptr, nullptr};
  bool rendering_ = false;
  std::function<bool()> noticeStanding_;
};

/// Fonts as designed, with the metric-compatible stand-ins for the fonts a
/// Linux machine lacks.
void installFontSubstitutes();

}  // namespace vzr::gui
