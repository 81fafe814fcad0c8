#include "gui/main_view.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QFont>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <cmath>
#include <optional>

#include "gui/qt_canvas.h"
#include "gui/widget_helpers.h"

namespace vzr::gui {
namespace {

std::optional<CellColumn> cellColumn(std::string_view name) {
  if (name == "tabporthic") return CellColumn::tabporthic;
  if (name == "tabp") return CellColumn::tabp;
  if (name == "tabz") return CellColumn::tabz;
  if (name == "tabkgf") return CellColumn::tabkgf;
  return std::nullopt;
}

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
    : scale_(logicalDpi), canvases_(canvases) {
  build();
}

void MainView::build() {
  client_ = new QWidget(this);
  client_->setFixedSize(scale_.px(kMainClientWidth), scale_.px(kMainClientHeight));
  client_->setAutoFillBackground(true);
  setBackground(client_, colours::kSystemMenu);
  setCentralWidget(client_);
  for (const LayoutElement& e : mainLayout()) {
    QWidget* w = createElement(e);
    w->setGeometry(scale_.rect(e.left, e.top, e.width, e.height));
    if (!e.name.empty()) {
      widgets_[{std::string(e.name), e.row}] = w;
      // Control names, so that a tool reading the window finds its controls.
      w->setObjectName(e.row == 0 ? qs(e.name) : QString("%1_%2").arg(qs(e.name)).arg(e.row));
    }
  }
  // Labels lie beneath the windowed controls (text boxes, lists, pictures),
  // so a caption that reaches under a plot is covered by it.
  for (QWidget* w : client_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (qobject_cast<QLabel*>(w) == nullptr) w->raise();
  buildMenus();
  setWindowTitle("VZR-50");
  setFixedSize(sizeHint());
}

QWidget* MainView::createElement(const LayoutElement& e) {
  QWidget* w = nullptr;
  switch (e.kind) {
    case ElementKind::Caption:
    case ElementKind::Label: {
      auto* l = new QLabel(qs(e.caption), client_);
      l->setAlignment(qalign(e.align));
      // Captions wrap at blanks within their box, as the two-line headings need.
      l->setWordWrap(e.height >= 400 && (e.kind == ElementKind::Caption || e.name == "gener"));
      l->setAutoFillBackground(true);
      if (e.name == "Label18") l->installEventFilter(this);
      if (e.name == "Labeln") {
        rowLabels_[l] = e.row;
        l->installEventFilter(this);
      }
      w = l;
      break;
    }
    case ElementKind::TextBox: {
      auto* t = new QLineEdit(qs(e.caption), client_);
      t->setAlignment(qalign(e.align));
      t->setFrame(true);
      t->setTextMargins(0, 0, 0, 0);
      if (const auto column = cellColumn(e.name))
        bindField(t, {false, *column, e.row});
      else if (e.name == "Text10")
        bindField(t, {true, CellColumn::tabporthic, 0});
      else {
        // A display: nothing reads what would be typed there, and Tab passes it by.
        t->setReadOnly(true);
        t->setFocusPolicy(Qt::NoFocus);
      }
      w = t;
      break;
    }
    case ElementKind::ComboBox: {
      auto* cb = new QComboBox(client_);
      cb->setEditable(true);
      // Typed text is never added to the list; only a pick from the list
      // (activated) reaches the program. The filter keeps Enter, the wheel
      // and the arrow keys from picking an entry while the list is closed.
      cb->setInsertPolicy(QComboBox::NoInsert);
      for (int n = 1; n <= 9; ++n) cb->addItem(QString("0%1").arg(n));
      cb->installEventFilter(this);
      cb->lineEdit()->installEventFilter(this);
      connect(cb, &QComboBox::activated, this, [this, cb](int index) {
        if (rendering_ || !core_) return;
        core_->portChosen(cb->itemText(index).toStdString());
        render();
      });
      w = cb;
      break;
    }
    case ElementKind::Button: {
      auto* b = new QPushButton(qs(e.caption), client_);
      connect(b, &QPushButton::clicked, this, [this] {
        if (rendering_ || !core_) return;
        // Not inside the pop-up menu's handling: the run colours the row whose
        // colour the menu's press restores when it ends.
        operatorAction([this] { core_->runButtonClicked(); });
      });
      b->installEventFilter(this);
      w = b;
      break;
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
      w = sb;
      break;
    }
    case ElementKind::Picture: {
      const int i = e.name == "pic1" ? 0 : 1;
      auto* p = canvases_[i] != nullptr ? new PlotWidget(*canvases_[i], client_)
                                        : new PlotWidget(e.height, client_);
      plots_[i] = p;
      w = p;
      break;
    }
  }
  w->setFont(qfont(e.font));
  if (e.systemBackground) setBackground(w, colours::kSystemMenu);
  return w;
}

void MainView::buildMenus() {
  for (const MenuLayout& m : mainMenus()) {
    QMenu* menu = menuBar()->addMenu(qs(m.menu.caption));
    menu->setObjectName(qs(m.menu.name));
    for (const MenuSpec& item : m.items) {
      QAction* a = menu->addAction(qs(item.caption));
      a->setObjectName(qs(item.name));
      actions_[std::string(item.name)] = a;
    }
  }
  connect(actions_["EXIT"], &QAction::triggered, this, &QWidget::close);
  connect(actions_["Load"], &QAction::triggered, this,
          [this] { fileCommand(&MainWindow::loadProgram); });
  connect(actions_["Save"], &QAction::triggered, this,
          [this] { fileCommand(&MainWindow::saveProgram); });
  connect(actions_["INPORT"], &QAction::triggered, this,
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
  connect(actions_["new"], &QAction::triggered, this,
          [this] { operatorAction([this] { core_->newProject(); }); });
  const std::pair<const char*, LayerMenuItem> items[] = {{"inslayer", LayerMenuItem::inslayer},
                                                         {"dellayer", LayerMenuItem::dellayer},
                                                         {"em", LayerMenuItem::em}};
  for (const auto& [name, item] : items) {
    connect(actions_[name], &QAction::triggered, this, [this, item = item] {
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
  bindControls();
  render();
}

void MainView::bindControls() {
  const MainControls& c = core_->controls();
  const std::pair<const char*, const Control*> singles[] = {
      {"labfreq", &c.labfreq},   {"labdeprate", &c.labdeprate}, {"labtimego", &c.labtimego},
      {"Command1", &c.Command1}, {"gener", &c.gener},           {"Text10", &c.Text10},
      {"Combo3", &c.Combo3},     {"Text14", &c.Text14},         {"Text16", &c.Text16},
      {"Text17", &c.Text17},     {"Label18", &c.Label18},       {"Text13", &c.Text13},
      {"Text18", &c.Text18},
  };
  for (const auto& [name, control] : singles) {
    QWidget* w = widget(name);
    const bool fit = std::string_view(name) == "labfreq" ||
                     std::string_view(name) == "labdeprate" || std::string_view(name) == "Text16" ||
                     std::string_view(name) == "Text17" || std::string_view(name) == "Text18";
    bindings_.push_back(binding(control, w, fit));
  }
  const std::pair<const char*, const RowControls*> rows[] = {
      {"Labeln", &c.Labeln}, {"tabthick", &c.tabthick}, {"tabporthic", &c.tabporthic},
      {"tabp", &c.tabp},     {"tabz", &c.tabz},         {"tabkgf", &c.tabkgf},
  };
  for (const auto& [name, array] : rows)
    for (int r = 1; r <= kRowsPerPage; ++r)
      bindings_.push_back(binding(&(*array)[r], widget(name, r), false));

  const std::pair<const char*, const MenuItem*> items[] = {
      {"new", &c.new_},  {"Load", &c.Load},         {"INPORT", &c.INPORT},     {"Save", &c.Save},
      {"EXIT", &c.EXIT}, {"inslayer", &c.inslayer}, {"dellayer", &c.dellayer}, {"em", &c.em},
      {"mes1", &c.mes1}, {"stop", &c.stop},         {"reset", &c.reset},
  };
  for (const auto& [name, item] : items) menuBindings_.emplace_back(item, menuAction(name));
}

MainView::Binding MainView::binding(const Control* control, QWidget* w, bool fitText) {
  Binding b;
  b.control = control;
  b.widget = w;
  b.fitText = fitText;
  b.designFont = w->font();
  b.edit = qobject_cast<QLineEdit*>(w);
  return b;
}

void MainView::apply(Binding& b) {
  const Control& now = *b.control;
  Control& was = b.shown;
  QWidget* w = b.widget;
  bool rewrite = b.first || now.text != was.text;
  if (rewrite) b.text = qs(now.text);
  // A text box must end up showing the program's text even when that did not
  // change but the operator typed something else; equal texts are left alone,
  // since setText would move the caret of a box being typed into.
  if (b.edit) rewrite = b.edit->text() != b.text;
  if (rewrite) {
    const QString& text = b.text;
    if (auto* l = qobject_cast<QLabel*>(w))
      l->setText(text);
    else if (b.edit)
      b.edit->setText(text);
    else if (auto* cb = qobject_cast<QComboBox*>(w))
      cb->setEditText(text);
    else if (auto* pb = qobject_cast<QPushButton*>(w))
      pb->setText(text);
    if (b.fitText) fitFont(b, text);
  }
  applyControlState(w, now, was, b.first);
  was = now;
  b.first = false;
}

void MainView::fitFont(Binding& b, const QString& text) {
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
    const int room = b.widget->contentsRect().width() - 4;
    while (f.pointSizeF() > 6.0 && QFontMetrics(f).horizontalAdvance(text) > room)
      f.setPointSizeF(f.pointSizeF() * 0.95);
    it = b.fitted.emplace(shape, f).first;
  }
  if (it->second != b.widget->font()) b.widget->setFont(it->second);
}

bool MainView::render() {
  if (!core_) return false;
  rendering_ = true;
  bool changed = false;
  for (Binding& b : bindings_) {
    // A text box the operator can type into may hold other text than was drawn.
    const bool typedOver = b.edit != nullptr && !b.edit->isReadOnly() && b.edit->text() != b.text;
    if (!b.first && *b.control == b.shown && !typedOver) continue;
    const QSignalBlocker block(b.widget);
    apply(b);
    changed = true;
  }
  const MainControls& c = core_->controls();
  if (c.title != shownTitle_) {
    setWindowTitle(qs(c.title));
    shownTitle_ = c.title;
    changed = true;
  }
  if (!(c.VSK == shownScroll_)) {
    auto* sb = static_cast<QScrollBar*>(widget("VSK"));
    const QSignalBlocker block(sb);
    sb->setRange(c.VSK.min, c.VSK.max);
    sb->setValue(c.VSK.value);
    shownScroll_ = c.VSK;
    changed = true;
  }
  for (auto& [item, action] : menuBindings_) {
    if (action->isEnabled() == item->enabled) continue;
    action->setEnabled(item->enabled);
    changed = true;
  }
  rendering_ = false;
  return changed;
}

QWidget* MainView::widget(std::string_view name, int row) const {
  const auto it = widgets_.find({std::string(name), row});
  return it == widgets_.end() ? nullptr : it->second;
}

QAction* MainView::menuAction(std::string_view name) const {
  const auto it = actions_.find(std::string(name));
  return it == actions_.end() ? nullptr : it->second;
}

bool MainView::filterPortSelector(QComboBox* cb, QEvent* event) {
  const bool listOpen = cb->view() != nullptr && cb->view()->isVisible();
  const auto restoreText = [this, cb] {
    const QSignalBlocker block(cb);
    cb->setEditText(qs(core_->controls().Combo3.text));
  };
  switch (event->type()) {
    case QEvent::Wheel:
      // A hand resting on the wheel must never close the live port.
      return !listOpen;
    case QEvent::KeyPress: {
      if (listOpen) return false;
      const auto* key = static_cast<QKeyEvent*>(event);
      switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
          // Typed text is not a pick: the selector shows the port again.
          restoreText();
          return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
          // Alt+Down and F4 still open the list.
          return (key->modifiers() & Qt::AltModifier) == 0;
        default:
          return false;
      }
    }
    case QEvent::FocusOut:
      if (!listOpen) restoreText();
      return false;
    default:
      return false;
  }
}

bool MainView::keyEvent(QObject* watched, QEvent* event) {
  const auto* key = static_cast<QKeyEvent*>(event);
  if (!isEnter(*key)) return false;
  const auto it = fields_.find(watched);
  const bool button = qobject_cast<QPushButton*>(watched) != nullptr;
  if (it == fields_.end() && !button) return false;
  // A notice does not take the focus, so Enter cannot reach its OK: Enter
  // meant for it must not act on the window underneath (stop the run, take
  // a half-typed value). A value typed stays to be taken on leaving the box.
  if (noticeStanding_ && noticeStanding_()) return true;
  if (button) return false;
  // Enter takes the value as leaving the box does; the box keeps the focus.
  // A held key takes it once.
  if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) {
    const Field field = it->second;
    operatorAction([this, field] {
      if (field.kcal)
        core_->kcalLeft();
      else
        core_->cellLeft(field.column, field.row);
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
  if (auto* cb = qobject_cast<QComboBox*>(widget("Combo3"));
      core_ && cb != nullptr && (watched == cb || watched == cb->lineEdit())) {
    if (filterPortSelector(cb, event)) return true;
    return QMainWindow::eventFilter(watched, event);
  }
  // The second press of a quick pair arrives as a double click: it is a press too.
  const bool press =
      event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
  if (core_ && press && watched == widget("Label18")) {
    const auto button = static_cast<QMouseEvent*>(event)->button();
    core_->rateScalePressed(button == Qt::LeftButton     ? MouseButton::Left
                            : button == Qt::RightButton  ? MouseButton::Right
                            : button == Qt::MiddleButton ? MouseButton::Middle
                                                         : MouseButton::Other);
    render();
    return true;
  }
  if (press) {
    if (const auto it = rowLabels_.find(watched); it != rowLabels_.end()) {
      const int row = it->second;
      const MouseButton button = mouseButton(static_cast<QMouseEvent*>(event)->button());
      operatorAction([this, row, button] { core_->rowLabelPressed(row, button); });
      return true;
    }
  }
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
    if (const auto it = fields_.find(watched); it != fields_.end() && core_)
      return focusEvent(it->second, event);
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainView::closeEvent(QCloseEvent* event) {
  // Closing the window and the exit command run the same exit sequence; the
  // core runs it once and tells the operator itself when KCAL was lost.
  if (core_) (void)core_->exit(ExitRequest::Operator);
  event->accept();
}

}  // namespace vzr::gui
