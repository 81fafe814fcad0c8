#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <string>
#include <string_view>

#include "gui/event_hook.h"
#include "window/services.h"

namespace vzr::gui {

/// Told over an open or save dialog whose name holds a double quote.
inline constexpr std::string_view kQuoteInNameText =
    "В имени файла не может быть двойной кавычки (\"). Исправьте имя.";

/// The open and save dialogs on QFileDialog (Qt's own dialog, except on
/// Windows), with Russian captions. Each starts in the folder of the file
/// last chosen in either; the first in the working folder. The name is used
/// as typed: one holding a double quote, which Qt's dialog would read as a
/// list of quoted names, is refused with kQuoteInNameText and the dialog
/// stays open.
class QtFileDialogs : public FileDialogs {
 public:
  /// beforeShow draws the window first, so the dialog stands over current values.
  QtFileDialogs(QWidget* parent, AfterEvent beforeShow)
      : parent_(parent), beforeShow_(std::move(beforeShow)) {}
  std::optional<std::string> openFile(std::string_view title, std::string_view filter) override;
  std::optional<std::string> saveFile(std::string_view title, std::string_view filter) override;

  /// Qt name filters for a filter of description and pattern pairs separated
  /// by "|" ("(*.VZR)|*.VZR"): "description (patterns)" each, patterns split
  /// at ";". Where file names are case-sensitive each letter of a pattern
  /// becomes a set of both cases ("*.[vV][zZ][rR]"), so that the pattern
  /// matches in any letter case.
  static QStringList nameFilters(std::string_view filter);

  /// The window the dialogs stand over.
  void setParent(QWidget* parent) { parent_ = parent; }
  /// The folder the next dialog starts in.
  QString startFolder() const { return lastFolder_; }

 private:
  std::optional<std::string> run(bool save, std::string_view title, std::string_view filter);

  QWidget* parent_;
  AfterEvent beforeShow_;
  QString lastFolder_;
};

}  // namespace vzr::gui
