/*
 * Builds the library window from its layout table, draws the core's control values on it and sends
 * presses, menu choices and closing back to the core. The constructor makes the widgets; until
 * attach has run, render and presses do nothing here. Each action goes through the link, which
 * redraws after it. Drawing compares the wanted state with what was last shown and reports whether
 * anything changed.
 */
#include "gui/library_view.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPixmap>
#include <algorithm>

namespace vzr::gui {

LibraryView::LibraryView(double logicalDpi, QWidget* owner)
    : QMainWindow(owner, Qt::Window), widgets_(logicalDpi) {
  build();
}

void LibraryView::build() {
  client_ = new QWidget(this);
  client_->setAutoFillBackground(true);
  setBackground(client_, colours::kLibraryGrey);
  setCentralWidget(client_);
  for (const LayoutElement& e : libraryLayout()) {
    QWidget* w = nullptr;
    if (e.kind == ElementKind::Picture) {
      // The collapse/expand icon: its picture fills the box, on no background.
      icon_ = new QLabel(qs(e.caption), client_);
      icon_->setTextFormat(Qt::PlainText);
      icon_->setAlignment(qalign(e.align));
      icon_->setScaledContents(true);
      w = icon_;
    } else {
      w = makeElementWidget(e, client_);
    }
    widgets_.add(e, w);
    // Labels have no click signal, so presses on them are caught in eventFilter.
    if ((e.flags & kPressable) != 0) w->installEventFilter(this);
  }
  widgets_.addMenu(menuBar(), libraryMenu());
  const TwipScale& scale = widgets_.scale();
  client_->setFixedHeight(scale.px(kLibraryClientHeight));
  // The menu bar takes its height from the window, so it is added to the client's. The width holds
  // until renderWidth sets another.
  setFixedSize(scale.px(kLibraryClientWidth),
               menuBar()->sizeHint().height() + scale.px(kLibraryClientHeight));
}

void LibraryView::attach(MaterialLibraryWindow* core, AfterEvent afterEvent) {
  // Call attach once: a second call would connect the menu actions again, and one choice would run
  // its command twice.
  link_.attach(core, std::move(afterEvent));
  binder_.bindWindow(core->controls(), widgets_, this);
  using L = LibraryControls;
  const std::pair<MenuItem L::*, void (*)(MaterialLibraryWindow&)> commands[] = {
      {&L::delmat, [](MaterialLibraryWindow& w) { w.delmatChosen(); }},
      {&L::insmat, [](MaterialLibraryWindow& w) { w.insmatChosen(); }},
      {&L::cormat, [](MaterialLibraryWindow& w) { w.cormatChosen(); }},
      {&L::moveup, [](MaterialLibraryWindow& w) { w.moveupChosen(); }},
      {&L::movedown, [](MaterialLibraryWindow& w) { w.movedownChosen(); }},
  };
  for (const auto& [item, command] : commands) {
    connect(widgets_.action(item), &QAction::triggered, this,
            [this, command = command] { link_.operatorAction(command); });
  }
  render();
}

bool LibraryView::render() {
  if (link_.core() == nullptr) return false;
  bool changed = binder_.render();
  if (renderIcon()) changed = true;
  // After show(): the frame the outer width includes is known only then.
  if (renderWidth()) changed = true;
  return changed;
}

bool LibraryView::renderIcon() {
  const PictureControl& icon = link_.core()->controls().Image1;
  // Nothing is remembered before the first draw, so that one goes through even for an empty icon.
  if (shownIcon_ && *shownIcon_ == icon) return false;
  // A change of tooltip alone does not load the picture again.
  if (!shownIcon_ || shownIcon_->picture != icon.picture) {
    // A picture that is missing or unreadable leaves the icon blank.
    const QPixmap picture(qs(icon.picture));
    if (icon.picture.empty() || picture.isNull())
      icon_->clear();
    else
      icon_->setPixmap(picture);
  }
  icon_->setToolTip(qs(icon.tooltip));
  shownIcon_ = icon;
  return true;
}

bool LibraryView::renderWidth() {
  const std::optional<int>& outer = link_.core()->controls().outerWidth;
  const int frame = isVisible() ? frameGeometry().width() - geometry().width() : 0;
  const TwipScale& scale = widgets_.scale();
  // The core gives the outer width, Qt sets the inner one: 400 pixels outside with a frame of 8
  // leave 392. At least one pixel remains.
  const int width = outer ? std::max(1, scale.px(*outer) - frame) : scale.px(kLibraryClientWidth);
  // The actual width is compared too, because the frame counts as 0 while the window is hidden:
  // the same outer width then gives 400 before showing and 392 after.
  if (shownWidth_ && *shownWidth_ == outer && this->width() == width) return false;
  setFixedWidth(width);
  shownWidth_ = outer;
  return true;
}

bool LibraryView::eventFilter(QObject* watched, QEvent* event) {
  const auto button = pressOf(*event);
  const LayoutElement* e = button ? widgets_.element(watched) : nullptr;
  if (link_.core() == nullptr || e == nullptr || (e->flags & kPressable) == 0)
    return QMainWindow::eventFilter(watched, event);
  link_.operatorAction([e, b = *button](MaterialLibraryWindow& w) { pressed(w, *e, b); });
  // The press ends here and does not reach the widget, even when pressed finds nothing to do for
  // it.
  return true;
}

void LibraryView::pressed(MaterialLibraryWindow& w, const LayoutElement& e, MouseButton button) {
  using L = LibraryControls;
  if (e.member == ControlMember{&L::Labn}) {
    w.namePressed(e.row, button);
  } else if (e.member == ControlMember{&L::LabP} || e.member == ControlMember{&L::LabZ}) {
    w.valuePressed(e.row, button);
  } else if (e.kind == ElementKind::Picture) {
    // Other buttons on the icon are swallowed without effect.
    if (button == MouseButton::Left) w.iconClicked();
  }
}

void LibraryView::closeEvent(QCloseEvent* event) {
  // Closing only hides the window; it keeps its list for the next show.
  // Qt hides the window itself.
  binder_.windowClosed(this);
  // The binder is told first, because this call can end in a redraw of this very window.
  link_.operatorAction(&MaterialLibraryWindow::closed);
  event->accept();
}

}  // namespace vzr::gui
