#include "gui/library_view.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QSignalBlocker>
#include <algorithm>

namespace vzr::gui {

LibraryView::LibraryView(double logicalDpi, QWidget* owner)
    : QMainWindow(owner, Qt::Window), scale_(logicalDpi) {
  build();
}

void LibraryView::build() {
  client_ = new QWidget(this);
  client_->setAutoFillBackground(true);
  setBackground(client_, colours::kLibraryGrey);
  setCentralWidget(client_);
  for (const LayoutElement& e : libraryLayout()) {
    auto* l = new QLabel(qs(e.caption), client_);
    l->setGeometry(scale_.rect(e.left, e.top, e.width, e.height));
    l->setFont(qfont(e.font));
    l->setAutoFillBackground(e.kind != ElementKind::Picture);
    // Names come from a file: they are shown as they stand, never as markup.
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(qalign(e.align));
    if (e.kind == ElementKind::Caption) {
      l->setWordWrap(true);
      l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    if (e.systemBackground) setBackground(l, colours::kSystemMenu);
    if (e.name == "Labn" || e.name == "LabP" || e.name == "LabZ" || e.name == "Image1") {
      const auto target = e.name == "Labn"     ? Press::Target::Name
                          : e.name == "Image1" ? Press::Target::Icon
                                               : Press::Target::Value;
      pressTargets_[l] = {target, e.row};
      l->installEventFilter(this);
    }
    if (e.kind == ElementKind::Picture) l->setScaledContents(true);
    widgets_[{std::string(e.name), e.row}] = l;
  }
  buildMenu();
  client_->setFixedHeight(scale_.px(kLibraryClientHeight));
  setFixedSize(scale_.px(kLibraryClientWidth),
               menuBar()->sizeHint().height() + scale_.px(kLibraryClientHeight));
}

void LibraryView::buildMenu() {
  const LibraryMenuLayout& m = libraryMenu();
  QMenu* menu = menuBar()->addMenu(qs(m.menu.caption));
  menu->setObjectName(qs(m.menu.name));
  const auto add = [this](QMenu* to, const MenuSpec& item) {
    QAction* a = to->addAction(qs(item.caption));
    a->setObjectName(qs(item.name));
    actions_[std::string(item.name)] = a;
  };
  for (const MenuSpec& item : m.items) add(menu, item);
  QMenu* sub = menu->addMenu(qs(m.submenu.caption));
  sub->setObjectName(qs(m.submenu.name));
  for (const MenuSpec& item : m.subItems) add(sub, item);
}

void LibraryView::attach(MaterialLibraryWindow* core, AfterEvent afterEvent) {
  core_ = core;
  afterEvent_ = std::move(afterEvent);
  bindControls();
  const auto onTrigger = [this](const char* name, auto command) {
    connect(menuAction(name), &QAction::triggered, this, [this, command] {
      command(*core_);
      handled();
    });
  };
  onTrigger("delmat", [](MaterialLibraryWindow& w) { w.delmatChosen(); });
  onTrigger("insmat", [](MaterialLibraryWindow& w) { w.insmatChosen(); });
  onTrigger("cormat", [](MaterialLibraryWindow& w) { w.cormatChosen(); });
  onTrigger("moveup", [](MaterialLibraryWindow& w) { w.moveupChosen(); });
  onTrigger("movedown", [](MaterialLibraryWindow& w) { w.movedownChosen(); });
  render();
}

void LibraryView::bindControls() {
  const LibraryControls& c = core_->controls();
  const std::pair<const char*, const LibraryRowControls*> rows[] = {
      {"Labn", &c.Labn}, {"LabP", &c.LabP}, {"LabZ", &c.LabZ}};
  for (const auto& [name, array] : rows)
    for (int r = 1; r <= kLibraryRows; ++r)
      bindings_.push_back({&(*array)[static_cast<std::size_t>(r)], widget(name, r)});
  const std::pair<const char*, const MenuItem*> items[] = {
      {"delmat", &c.delmat}, {"insmat", &c.insmat},     {"cormat", &c.cormat},
      {"moveup", &c.moveup}, {"movedown", &c.movedown},
  };
  for (const auto& [name, item] : items) menuBindings_.emplace_back(item, menuAction(name));
}

void LibraryView::handled() {
  if (afterEvent_) afterEvent_();
}

bool LibraryView::render() {
  if (!core_) return false;
  const LibraryControls& c = core_->controls();
  bool changed = false;
  for (ControlBinding& b : bindings_) {
    if (!b.first && *b.control == b.shown) continue;
    const QSignalBlocker block(b.widget);
    applyControl(b);
    changed = true;
  }
  if (c.caption != shownCaption_) {
    setWindowTitle(qs(c.caption));
    shownCaption_ = c.caption;
    changed = true;
  }
  if (renderIcon()) changed = true;
  for (auto& [item, action] : menuBindings_) {
    if (action->isEnabled() == item->enabled) continue;
    action->setEnabled(item->enabled);
    changed = true;
  }
  if (c.visible != shownVisible_) {
    changed = true;
    shownVisible_ = c.visible;
    showWindow(this, c.visible);
  }
  // After show(): the frame the outer width includes is known only then.
  if (renderWidth()) changed = true;
  return changed;
}

bool LibraryView::renderIcon() {
  const PictureControl& icon = core_->controls().Image1;
  if (shownIcon_ && *shownIcon_ == icon) return false;
  auto* label = static_cast<QLabel*>(widget("Image1"));
  if (!shownIcon_ || shownIcon_->picture != icon.picture) {
    // A picture that is missing or unreadable leaves the icon blank.
    const QPixmap picture(qs(icon.picture));
    if (icon.picture.empty() || picture.isNull())
      label->clear();
    else
      label->setPixmap(picture);
  }
  label->setToolTip(qs(icon.tooltip));
  shownIcon_ = icon;
  return true;
}

bool LibraryView::renderWidth() {
  const std::optional<int>& outer = core_->controls().outerWidth;
  const int frame = isVisible() ? frameGeometry().width() - geometry().width() : 0;
  const int width = outer ? std::max(1, scale_.px(*outer) - frame) : scale_.px(kLibraryClientWidth);
  if (shownWidth_ && *shownWidth_ == outer && this->width() == width) return false;
  setFixedWidth(width);
  shownWidth_ = outer;
  return true;
}

QWidget* LibraryView::widget(std::string_view name, int row) const {
  const auto it = widgets_.find({std::string(name), row});
  return it == widgets_.end() ? nullptr : it->second;
}

QAction* LibraryView::menuAction(std::string_view name) const {
  const auto it = actions_.find(std::string(name));
  return it == actions_.end() ? nullptr : it->second;
}

bool LibraryView::eventFilter(QObject* watched, QEvent* event) {
  const bool press =
      event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
  const auto target = pressTargets_.find(watched);
  if (!core_ || !press || target == pressTargets_.end())
    return QMainWindow::eventFilter(watched, event);
  const MouseButton button = mouseButton(static_cast<QMouseEvent*>(event)->button());
  const Press& p = target->second;
  switch (p.target) {
    case Press::Target::Name:
      core_->namePressed(p.row, button);
      break;
    case Press::Target::Value:
      core_->valuePressed(p.row, button);
      break;
    case Press::Target::Icon:
      if (button == MouseButton::Left) core_->iconClicked();
      break;
  }
  handled();
  return true;
}

void LibraryView::closeEvent(QCloseEvent* event) {
  // Closing only hides the window; it keeps its list for the next show.
  if (core_) {
    core_->closed();
    shownVisible_ = false;
    handled();
  }
  event->accept();
}

}  // namespace vzr::gui
