#include "gui/main_view.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <utility>

#include "gui/qt_canvas.h"
#include "gui/widget_helpers.h"

namespace vzr::gui {
namespace {

// Qt moves the focus out of a widget and back when a pop-up or another
// window comes up over it; the operator has not left the field then.
bool leavesTheField(Qt::FocusReason reason) {
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
         reason != Qt::MenuBarFocusReason;
}

bool isEnter(const QKeyEvent& key) {
  return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

std::size_t utf8Offset(const QString& text, int utf16) {
  return static_cast<std::size_t>(text.left(utf16).toUtf8().size());
}

int utf16Offset(const QString& text, std::size_t utf8) {
  const QByteArray bytes = text.toUtf8();
  return int(QString::fromUtf8(bytes.left(qsizetype(utf8))).size());
}

}  // namespace

void installFontSubstitutes() {
  QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
  QFont::insertSubstitution("Arial", "Liberation Sans");
}

MainView::MainView(double logicalDpi, std::array<QtCanvas*, 2> canvases)
    : widgets_(logicalDpi), canvases_(canvases) {
  build();
}

void MainView::build() {
  client_ = new QWidget(this);
  const TwipScale& scale = widgets_.scale();
  client_->setFixedSize(scale.px(kMainClientWidth), scale.px(kMainClientHeight));
  client_->setAutoFillBackground(true);
  setBackground(client_, colours::kSystemMenu);
  setCentralWidget(client_);
  for (const LayoutElement& e : mainLayout()) widgets_.add(e, createElement(e));
  // Labels lie beneath the windowed controls (text boxes, lists, pictures),
  // so a caption that reaches under a plot is covered by it.
  for (QWidget* w : client_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (qobject_cast<QLabel*>(w) == nullptr) w->raise();
  buildMenus();
  setWindowTitle("VZR-50");
  setFixedSize(sizeHint());
}

QWidget* MainView::createElement(const LayoutElement& e) {
  switch (e.kind) {
    case ElementKind::ComboBox: {
      portSelector_ = std::make_unique<PortSelector>(
          client_,
          [this, &e] {
            const Control* shown = core_ ? boundControl(core_->controls(), e) : nullptr;
            return shown ? qs(shown->text) : QString();
          },
          [this](const QString& port) {
            if (rendering_ || !core_) return;
            core_->portChosen(port.toStdString());
            render();
          });
      return portSelector_->widget();
    }
    case ElementKind::ScrollBar: {
      auto* sb = new QScrollBar(Qt::Vertical, client_);
      sb->setRange(0, 0);
      sb->setPageStep(1);
      sb->setSingleStep(1);
      // Paging by click or wheel takes the focus first, so that the cell the
      // operator was typing into is left (and stored) before the table turns.
      sb->setFocusPolicy(Qt::WheelFocus);
      connect(sb, &QScrollBar::valueChanged, this, [this](int value) {
        if (rendering_ || !core_) return;
        operatorAction([this, value] { core_->scrollChanged(value); });
      });
      pages_ = sb;
      return sb;
    }
    case ElementKind::Picture: {
      // The thickness plot first, then the rate plot.
      const int i = plots_[0] == nullptr ? 0 : 1;
      auto* p = canvases_[i] != nullptr ? new PlotWidget(*canvases_[i], client_)
                                        : new PlotWidget(e.height, client_);
      plots_[i] = p;
      return p;
    }
    default:
      break;
  }
  QWidget* w = makeElementWidget(e, client_);
  if ((e.flags & kPressable) != 0) w->installEventFilter(this);
  if (auto* t = qobject_cast<QLineEdit*>(w); t != nullptr && (e.flags & kDisplay) == 0) {
    if (const auto field = fieldOf(e)) bindField(t, *field);
  }
  if (auto* b = qobject_cast<QPushButton*>(w)) {
    connect(b, &QPushButton::clicked, this, [this] {
      if (rendering_ || !core_) return;
      // Not inside the pop-up menu's handling: the run colours the row whose
      // colour the menu's press restores when it ends.
      operatorAction([this] { core_->runButtonClicked(); });
    });
    b->installEventFilter(this);
  }
  return w;
}

std::optional<MainView::Field> MainView::fieldOf(const LayoutElement& e) {
  using M = MainControls;
  if (e.member == ControlMember{&M::Text10}) return Field{true, CellColumn::tabporthic, 0};
  constexpr std::pair<RowControls M::*, CellColumn> kColumns[] = {
      {&M::tabporthic, CellColumn::tabporthic},
      {&M::tabp, CellColumn::tabp},
      {&M::tabz, CellColumn::tabz},
      {&M::tabkgf, CellColumn::tabkgf},
  };
  for (const auto& [cells, column] : kColumns)
    if (e.member == ControlMember{cells}) return Field{false, column, e.row};
  return std::nullopt;
}

void MainView::buildMenus() {
  for (const MenuLayout& m : mainMenus()) widgets_.addMenu(menuBar(), m);
  using M = MainControls;
  connect(widgets_.action(&M::EXIT), &QAction::triggered, this, &QWidget::close);
  connect(widgets_.action(&M::Load), &QAction::triggered, this,
          [this] { fileCommand(&MainWindow::loadProgram); });
  connect(widgets_.action(&M::Save), &QAction::triggered, this,
          [this] { fileCommand(&MainWindow::saveProgram); });
  connect(widgets_.action(&M::INPORT), &QAction::triggered, this,
          [this] { fileCommand(&MainWindow::importDesign); });
  connectEditorMenus();
}

void MainView::fileCommand(void (MainWindow::*command)()) {
  if (rendering_ || !core_) return;
  // The closure holds the core, not this: GCC 12's vptr check misreads a
  // closure that holds both this and a member-function pointer.
  MainWindow* core = core_;
  operatorAction([core, command] { (core->*command)(); });
}

void MainView::connectEditorMenus() {
  using M = MainControls;
  connect(widgets_.action(&M::new_), &QAction::triggered, this,
          [this] { operatorAction([this] { core_->newProject(); }); });
  const std::pair<MenuItem M::*, LayerMenuItem> items[] = {{&M::inslayer, LayerMenuItem::inslayer},
                                                           {&M::dellayer, LayerMenuItem::dellayer},
                                                           {&M::em, LayerMenuItem::em}};
  for (const auto& [member, item] : items) {
    connect(widgets_.action(member), &QAction::triggered, this, [this, item = item] {
      operatorAction([this, item] { core_->layerMenuChosen(item); });
    });
  }
}

void MainView::bindField(QLineEdit* edit, Field field) {
  fields_[edit] = field;
  edit->installEventFilter(this);
  connect(edit, &QLineEdit::textChanged, this, [this, edit, field] {
    if (rendering_ || !core_) return;
    fieldEdited(edit, field);
  });
}

void MainView::fieldEdited(QLineEdit* edit, const Field& field) {
  const QString typed = edit->text();
  const QByteArray utf8 = typed.toUtf8();
  const std::string text(utf8.constData(), std::size_t(utf8.size()));
  if (field.kcal) {
    operatorAction([this, text] { core_->kcalEdited(text); });
    return;
  }
  if (inAction_) {
    // Typing cannot reach a cell while another action runs; should it, the
    // caret is left where Qt put it.
    operatorAction([this, field, text] { core_->cellEdited(field.column, field.row, text, 0); });
    return;
  }
  const std::size_t caret = utf8Offset(typed, edit->cursorPosition());
  std::size_t after = caret;
  operatorAction([&] { after = core_->cellEdited(field.column, field.row, text, caret); });
  edit->setCursorPosition(utf16Offset(edit->text(), after));
}

bool MainView::focusEvent(const Field& field, QEvent* event) {
  const auto reason = static_cast<QFocusEvent*>(event)->reason();
  // A cell hidden or disabled by the refresh being drawn loses the focus too;
  // the refresh has already replaced whatever was typed there.
  if (rendering_ || !leavesTheField(reason)) return false;
  const bool in = event->type() == QEvent::FocusIn;
  if (field.kcal) {
    operatorAction([this, in] { in ? core_->kcalFocusReceived() : core_->kcalLeft(); });
  } else if (!in) {
    operatorAction([this, field] { core_->cellLeft(field.column, field.row); });
  }
  // The widget still handles its focus change (caret, selection).
  return false;
}

void MainView::operatorAction(std::function<void()> action) {
  if (!core_) return;
  if (inAction_) {
    pendingActions_.push_back(std::move(action));
    return;
  }
  inAction_ = true;
  action();
  while (!pendingActions_.empty()) {
    auto next = std::move(pendingActions_.front());
    pendingActions_.erase(pendingActions_.begin());
    next();
  }
  inAction_ = false;
  render();
}

void MainView::attach(MainWindow* core) {
  core_ = core;
  binder_.bindLayout(core_->controls(), widgets_);
  binder_.bindTitle(core_->controls().title, this);
  render();
}

bool MainView::render() {
  if (!core_) return false;
  rendering_ = true;
  bool changed = binder_.render();
  const ScrollBar& pages = core_->controls().VSK;
  if (!(pages == shownScroll_)) {
    const QSignalBlocker block(pages_);
    pages_->setRange(pages.min, pages.max);
    pages_->setValue(pages.value);
    shownScroll_ = pages;
    changed = true;
  }
  rendering_ = false;
  return changed;
}

bool MainView::keyEvent(QObject* watched, QEvent* event) {
  const auto* key = static_cast<QKeyEvent*>(event);
  const bool escape = key->key() == Qt::Key_Escape;
  if (!isEnter(*key) && !escape) return false;
  const auto it = fields_.find(watched);
  if (it == fields_.end()) return false;
  // Enter takes the value as leaving the box does, Escape puts the value
  // taken back; the box keeps the focus. A held key acts once.
  if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) {
    const Field field = it->second;
    operatorAction([this, field, escape] {
      if (field.kcal)
        escape ? core_->kcalEscaped() : core_->kcalLeft();
      else
        escape ? core_->cellEscaped(field.column, field.row)
               : core_->cellLeft(field.column, field.row);
    });
  }
  return true;
}

std::vector<QRect> MainView::watchedAreas() const {
  std::vector<QRect> areas;
  const auto add = [&areas](const QWidget* w) {
    if (w != nullptr) areas.emplace_back(w->mapToGlobal(QPoint(0, 0)), w->size());
  };
  // Hidden ones too: the live displays come up when a run starts.
  for (const char* name : {"Text16", "Text17", "labfreq", "labdeprate", "labtimego", "gener",
                           "Command1", "pic1", "pic2"})
    add(widget(name));
  if (QWidget* typing = focusWidget(); typing != nullptr && typing->isVisible()) add(typing);
  return areas;
}

bool MainView::eventFilter(QObject* watched, QEvent* event) {
  if (core_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
      keyEvent(watched, event))
    return true;
  if (auto* button = qobject_cast<QPushButton*>(watched)) {
    // A held key does not repeat the press of the run button. The second
    // press of a quick pair arrives as a double click, which the button
    // takes as a press: every press counts, as on every control.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const bool enter = isEnter(*key);
      if (key->isAutoRepeat() && (enter || key->key() == Qt::Key_Space)) return true;
      // Enter presses a focused button, as Space does (Qt leaves Enter to
      // dialogs' default buttons only).
      if (enter) {
        if (event->type() == QEvent::KeyPress) button->click();
        return true;
      }
    }
  }
  if (const auto button = pressOf(*event)) {
    if (const LayoutElement* e = widgets_.element(watched);
        e != nullptr && (e->flags & kPressable) != 0) {
      operatorAction([this, e, b = *button] { pressed(*e, b); });
      return true;
    }
  }
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
    if (const auto it = fields_.find(watched); it != fields_.end() && core_)
      return focusEvent(it->second, event);
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainView::pressed(const LayoutElement& e, MouseButton button) {
  if (e.member == ControlMember{&MainControls::Labeln})
    core_->rowLabelPressed(e.row, button);
  else if (e.member == ControlMember{&MainControls::Label18})
    core_->rateScalePressed(button);
}

void MainView::closeEvent(QCloseEvent* event) {
  // Closing the window and the exit command run the same exit sequence; the
  // core runs it once and tells the operator itself when KCAL was lost.
  if (core_) (void)core_->exit(ExitRequest::Operator);
  event->accept();
}

}  // namespace vzr::gui
