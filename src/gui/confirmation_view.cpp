/*
 * Builds the window's widgets from a layout table and joins them to the library core in both
 * directions. Signals of the boxes and buttons become core calls through link_, while binder_
 * carries the core's control state back to the widgets when render() runs. The constructor only
 * creates the widgets; until attach() has run, render() draws nothing and returns false.
 */
#include "gui/confirmation_view.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "app/library_layout.h"

namespace vzr::gui {

ConfirmationView::ConfirmationView(double logicalDpi, QWidget* owner)
    : QWidget(owner, Qt::Window), widgets_(logicalDpi) {
  setAutoFillBackground(true);
  setBackground(this, colours::kSystemMenu);
  for (const LayoutElement& e : confirmationLayout()) widgets_.add(e, makeElementWidget(e, this));
  const TwipScale& scale = widgets_.scale();
  setFixedSize(scale.px(kConfirmationClientWidth), scale.px(kConfirmationClientHeight));
}

// Call this once: a second call would add another set of bindings and connections, so each
// keystroke would reach the core twice.
void ConfirmationView::attach(MaterialLibraryWindow* core, AfterEvent afterEvent) {
  link_.attach(core, std::move(afterEvent));
  binder_.bindWindow(core->confirmation(), widgets_, this);
  using C = ConfirmationControls;
  const std::pair<Control C::*, ConfirmationBox> boxes[] = {
      {&C::nameBox, ConfirmationBox::Name},
      {&C::densityBox, ConfirmationBox::Density},
      {&C::zBox, ConfirmationBox::Zfactor}};
  // The static_cast is unchecked, so the layout must make each of these three controls a
  // QLineEdit.
  for (const auto& [member, box] : boxes) {
    // textEdited comes only from the operator, never from a refresh.
    connect(static_cast<QLineEdit*>(widgets_.widget(member)), &QLineEdit::textEdited, this,
            [this, box = box](const QString& text) {
              link_.operatorAction([box, typed = text.toStdString()](MaterialLibraryWindow& w) {
                w.confirmationTyped(box, typed);
              });
            });
  }
  connect(static_cast<QPushButton*>(widgets_.widget(&C::yes)), &QPushButton::clicked, this,
          [this] { link_.operatorAction(&MaterialLibraryWindow::confirmationAccepted); });
  connect(static_cast<QPushButton*>(widgets_.widget(&C::no)), &QPushButton::clicked, this,
          [this] { link_.operatorAction(&MaterialLibraryWindow::confirmationDeclined); });
  // Every fresh binding counts as not yet drawn, so this first pass writes all the controls.
  render();
}

bool ConfirmationView::render() {
  return link_.core() != nullptr && binder_.render();
}

// Without windowClosed the binder could still count the window as shown, and a visible flag that
// is true again would then not reopen it.
void ConfirmationView::closeEvent(QCloseEvent* event) {
  // Closing the window answers "Нет".
  // Qt hides the window itself.
  binder_.windowClosed(this);
  link_.operatorAction(&MaterialLibraryWindow::confirmationDeclined);
  event->accept();
}

}  // namespace vzr::gui
