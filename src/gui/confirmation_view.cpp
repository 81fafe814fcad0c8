#include "gui/confirmation_view.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>

#include "app/library_layout.h"

namespace vzr::gui {

ConfirmationView::ConfirmationView(double logicalDpi, QWidget* owner)
    : QWidget(owner, Qt::Window), scale_(logicalDpi) {
  setAutoFillBackground(true);
  setBackground(this, colours::kSystemMenu);
  for (const LayoutElement& e : confirmationLayout()) {
    QWidget* w = nullptr;
    if (e.kind == ElementKind::TextBox) {
      w = new QLineEdit(this);
    } else if (e.kind == ElementKind::Button) {
      w = new QPushButton(this);
    } else {
      auto* l = new QLabel(this);
      l->setTextFormat(Qt::PlainText);
      l->setWordWrap(e.name == "Label1");
      l->setAlignment(e.name == "Label1" ? Qt::AlignLeft | Qt::AlignTop : qalign(e.align));
      l->setAutoFillBackground(true);
      w = l;
    }
    w->setGeometry(scale_.rect(e.left, e.top, e.width, e.height));
    w->setFont(qfont(e.font));
    widgets_[std::string(e.name)] = w;
  }
  setFixedSize(scale_.px(kConfirmationClientWidth), scale_.px(kConfirmationClientHeight));
}

void ConfirmationView::attach(MaterialLibraryWindow* core, AfterEvent afterEvent) {
  core_ = core;
  afterEvent_ = std::move(afterEvent);
  const ConfirmationControls& c = core_->confirmation();
  const std::pair<const char*, const Control*> controls[] = {
      {"Label1", &c.Label1},
      {"nameCaption", &c.nameCaption},
      {"densityCaption", &c.densityCaption},
      {"zCaption", &c.zCaption},
      {"nameBox", &c.nameBox},
      {"densityBox", &c.densityBox},
      {"zBox", &c.zBox},
      {"yes", &c.yes},
      {"no", &c.no},
  };
  for (const auto& [name, control] : controls) bindings_.push_back({control, widget(name)});

  const std::pair<const char*, ConfirmationBox> boxes[] = {{"nameBox", ConfirmationBox::Name},
                                                           {"densityBox", ConfirmationBox::Density},
                                                           {"zBox", ConfirmationBox::Zfactor}};
  for (const auto& [name, box] : boxes) {
    auto* edit = static_cast<QLineEdit*>(widget(name));
    const std::size_t index = static_cast<std::size_t>(
        std::find_if(bindings_.begin(), bindings_.end(),
                     [edit](const ControlBinding& b) { return b.widget == edit; }) -
        bindings_.begin());
    // textEdited comes only from the operator, never from a refresh.
    connect(edit, &QLineEdit::textEdited, this, [this, box = box, index](const QString& text) {
      const std::string typed = text.toStdString();
      // The box already shows what was typed: only a different text from the
      // core is written back.
      bindings_[index].shown.text = typed;
      core_->confirmationTyped(box, typed);
      handled();
    });
  }
  connect(static_cast<QPushButton*>(widget("yes")), &QPushButton::clicked, this, [this] {
    core_->confirmationAccepted();
    handled();
  });
  connect(static_cast<QPushButton*>(widget("no")), &QPushButton::clicked, this, [this] {
    core_->confirmationDeclined();
    handled();
  });
  render();
}

void ConfirmationView::handled() {
  if (afterEvent_) afterEvent_();
}

bool ConfirmationView::render() {
  if (!core_) return false;
  bool changed = false;
  for (ControlBinding& b : bindings_) {
    if (!b.first && *b.control == b.shown) continue;
    const QSignalBlocker block(b.widget);
    applyControl(b);
    changed = true;
  }
  const ConfirmationControls& c = core_->confirmation();
  if (c.caption != shownCaption_) {
    setWindowTitle(qs(c.caption));
    shownCaption_ = c.caption;
    changed = true;
  }
  if (c.visible != shownVisible_) {
    changed = true;
    shownVisible_ = c.visible;
    showWindow(this, c.visible);
  }
  return changed;
}

QWidget* ConfirmationView::widget(std::string_view name) const {
  const auto it = widgets_.find(std::string(name));
  return it == widgets_.end() ? nullptr : it->second;
}

void ConfirmationView::closeEvent(QCloseEvent* event) {
  if (core_) {
    core_->confirmationDeclined();
    shownVisible_ = false;
    handled();
  }
  event->accept();
}

}  // namespace vzr::gui
