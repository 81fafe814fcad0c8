#pragma once

#include <QObject>
#include <functional>

class QEvent;

namespace vzr::gui {

/// A notice does not take the focus (it must not pull the keyboard away from
/// an operator who is typing), so the keys meant to close it reach the window
/// beneath. While one stands, this filter of the whole application keeps
/// the keys that act out of the program's own windows (the main window, the
/// library, its confirmation window): Enter and Return everywhere, Space and
/// the arrow and page keys anywhere but in a text box, where they only edit
/// the text. So a Space or an Enter at a notice neither stops the run behind
/// it, nor answers "Да" in the library, nor takes a half-typed value. Modal
/// boxes, file dialogs, pop-up menus and the notice itself get their keys.
class NoticeKeyGuard : public QObject {
 public:
  /// `noticeStanding` tells whether a notice is on screen now.
  explicit NoticeKeyGuard(std::function<bool()> noticeStanding);
  ~NoticeKeyGuard() override;
  NoticeKeyGuard(const NoticeKeyGuard&) = delete;
  NoticeKeyGuard& operator=(const NoticeKeyGuard&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<bool()> noticeStanding_;
};

}  // namespace vzr::gui
