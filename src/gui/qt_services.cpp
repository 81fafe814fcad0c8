#include "gui/qt_services.h"

#include <QMessageBox>

namespace vzr::gui {

void QtDialogs::message(std::string_view text, std::string_view title) {
  if (beforeShow_) beforeShow_();
  // Before the window is first shown (a message of start-up) the box stands
  // on its own in the middle of the screen.
  QWidget* parent = parent_ != nullptr && parent_->isVisible() ? parent_ : nullptr;
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(title.data(), qsizetype(title.size())),
                  QString::fromUtf8(text.data(), qsizetype(text.size())), QMessageBox::Ok, parent);
  ++open_;
  box.exec();
  --open_;
}

double QtClock::now() {
  // Only differences of these values are used, so UTC serves and a change of
  // daylight-saving time does not jump the elapsed time.
  constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 counted from 1899-12-30
  const auto secs = static_cast<double>(QDateTime::currentSecsSinceEpoch());
  return kUnixEpochDays + secs / 86400.0;
}

}  // namespace vzr::gui
