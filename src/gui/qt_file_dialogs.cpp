#include "gui/qt_file_dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>

#include "base/application_title.h"
#include "io/field_error.h"

namespace vzr::gui {
namespace {

QString qs(std::string_view s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QString anyCase(const QString& pattern) {
#ifdef Q_OS_WIN
  return pattern;  // names compare without regard to case there, and sets are not understood
#else
  QString out;
  for (const QChar c : pattern) {
    const QChar lower = c.toLower();
    const QChar upper = c.toUpper();
    if (lower == upper)
      out += c;
    else
      out += QString("[%1%2]").arg(lower, upper);
  }
  return out;
#endif
}

// Qt's dialog reads a name holding a double quote as a list of quoted names
// and would choose another file than the one typed: "dir/my\"victim.vzr" is
// victim.vzr in the dialog's folder, "a \"b\" c.vzr" is b. Such a name is
// refused with a message over the dialog, which stays open with the name as
// typed, so that it can be corrected.
class NameCheckingDialog : public QFileDialog {
 public:
  NameCheckingDialog(QWidget* parent, const QString& title, const QString& folder)
      : QFileDialog(parent, title, folder) {}

  /// Watches the name box: Enter with such a name is refused even where the
  /// dialog has disabled its accept button for it.
  void watchNameBox() {
    nameBox_ = findChild<QLineEdit*>("fileNameEdit");
    if (nameBox_ != nullptr) nameBox_->installEventFilter(this);
  }

  void accept() override {
    if (refused()) return;
    QFileDialog::accept();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == nameBox_ && event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if ((key == Qt::Key_Return || key == Qt::Key_Enter) && refused()) return true;
    }
    return QFileDialog::eventFilter(watched, event);
  }

 private:
  bool refused() {
    if (nameBox_ == nullptr || !nameBox_->text().contains(QLatin1Char('"'))) return false;
    QMessageBox box(QMessageBox::NoIcon, qs(kApplicationTitle), qs(kQuoteInNameText),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return true;
  }

  QLineEdit* nameBox_ = nullptr;
};

}  // namespace

QStringList QtFileDialogs::nameFilters(std::string_view filter) {
  const QStringList parts = qs(filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts))
      patterns << anyCase(p.trimmed());
    if (patterns.isEmpty()) continue;
    const QString description = parts[i].isEmpty() ? parts[i + 1] : parts[i];
    filters << QString("%1 (%2)").arg(description, patterns.join(' '));
  }
  return filters;
}

std::optional<std::string> QtFileDialogs::openFile(std::string_view title,
                                                   std::string_view filter) {
  return run(false, title, filter);
}

std::optional<std::string> QtFileDialogs::saveFile(std::string_view title,
                                                   std::string_view filter) {
  return run(true, title, filter);
}

std::optional<std::string> QtFileDialogs::run(bool save, std::string_view title,
                                              std::string_view filter) {
  if (beforeShow_) beforeShow_();
  NameCheckingDialog dialog(parent_, qs(title), lastFolder_);
  dialog.setObjectName("fileDialog");
#ifndef Q_OS_WIN
  dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
  // The description already shows the pattern; the case sets need not be seen.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilters(nameFilters(filter));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // A missing file is the reader's to report, in the program's words; a save
  // replaces the chosen file without asking, and no extension is added.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setDefaultSuffix(QString());
  dialog.setLabelText(QFileDialog::LookIn, "Папка:");
  dialog.setLabelText(QFileDialog::FileName, "Имя файла:");
  dialog.setLabelText(QFileDialog::FileType, "Тип файлов:");
  dialog.setLabelText(QFileDialog::Accept, save ? "Сохранить" : "Открыть");
  dialog.setLabelText(QFileDialog::Reject, "Отмена");
  dialog.watchNameBox();
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
  const QString& path = chosen.first();
  lastFolder_ = QFileInfo(path).absolutePath();
  // The bytes the file system knows the name by.
  return QFile::encodeName(path).toStdString();
}

}  // namespace vzr::gui
