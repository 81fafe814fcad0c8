#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QComboBox;
class QEvent;
class QWidget;

namespace vzr::gui {

/// The port selector on a QComboBox: an editable list of the ports 01 to 09
/// in which only a pick from the open list chooses a port. The combo box's
/// defaults that would choose one in passing are kept out: typed text is
/// never added to the list nor taken (Enter, or leaving the box, shows the
/// program's text again), and the wheel and the arrow keys over the closed
/// list do nothing (Alt+Down and F4 still open it), so that a hand resting
/// on the wheel cannot close the live port.
class PortSelector : public QObject {
  Q_OBJECT
 public:
  /// The selector's list in `parent`, which owns it. `programText` gives
  /// the text the program shows in the selector; `picked` is called with
  /// the entry the operator picked. The caller owns the selector and ends it
  /// before what the two functions use: the list may lose the focus, and
  /// the selector then ask for the program's text, while it goes.
  PortSelector(QWidget* parent, std::function<QString()> programText,
               std::function<void(const QString&)> picked);

  /// The combo box, to be placed and drawn like any widget of the window.
  QComboBox* widget() const { return box_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool listOpen() const;
  void showProgramText();

  QComboBox* box_;
  std::function<QString()> programText_;
  std::function<void(const QString&)> picked_;
};

}  // namespace vzr::gui
