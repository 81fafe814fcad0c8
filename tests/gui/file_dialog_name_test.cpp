// The open and save dialogs take the name as the operator typed it: Qt's
// dialog reads double quotes in its name box as a list of names, so a name
// holding one is refused with a message and the dialog stays open.
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "gui/qt_file_dialogs.h"
#include "support/fakes.h"

using vzr::gui::QtFileDialogs;

namespace {

// What happened to one typed name.
struct Outcome {
  std::optional<std::string> chosen;  ///< what the dialog returned
  QStringList told;                   ///< texts of the boxes over it
  bool stayedOpen = false;
  QString nameAfter;  ///< the name box once the boxes were answered
};

// Answers every message box that comes up over `dialog`, keeping its text.
void answerBoxes(QPointer<QFileDialog> dialog, QStringList* told) {
  QTimer::singleShot(0, [dialog, told] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box != nullptr && box->parentWidget() == dialog) {
      *told << box->windowTitle() + ": " + box->text();
      box->accept();
    }
    if (dialog && dialog->isVisible()) answerBoxes(dialog, told);
  });
}

}  // namespace

class FileDialogNameTest : public QObject {
  Q_OBJECT

  // Key by key; a letter beyond ASCII comes as the text of a key event.
  static void type(QWidget* w, const QString& text) {
    for (const QChar ch : text) {
      if (ch.unicode() < 0x80)
        QTest::keyClick(w, char(ch.unicode()));
      else
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
  }

  // Types `name` into the name box of the next dialog and presses Enter (or
  // clicks the accept button); a dialog still open afterwards is cancelled.
  Outcome choose(bool save, const QString& name, bool click = false) {
    Outcome out;
    QTimer::singleShot(0, [&] {
      QPointer<QFileDialog> d;
      if (!QTest::qWaitFor(
              [&] { return (d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())); },
              5000))
        return;
      d->setDirectory(dir_.path());
      auto* box = d->findChild<QLineEdit*>("fileNameEdit");
      if (box == nullptr) return d->reject();
      // Typed with the focus in the box, as the operator does: without it the
      // dialog would put the name of a file it matches in its place.
      d->activateWindow();
      box->setFocus();
      if (!QTest::qWaitFor([&] { return box->hasFocus(); }, 5000)) return d->reject();
      box->clear();
      type(box, name);
      if (QWidget* popup = box->completer() ? box->completer()->popup() : nullptr) popup->hide();
      answerBoxes(d, &out.told);
      if (click) {
        auto* buttons = d->findChild<QDialogButtonBox*>("buttonBox");
        QPushButton* accept =
            buttons->button(save ? QDialogButtonBox::Save : QDialogButtonBox::Open);
        QTest::mouseClick(accept, Qt::LeftButton);
      } else {
        QTest::keyClick(box, Qt::Key_Return);
      }
      if (d && d->isVisible()) {
        out.stayedOpen = true;
        out.nameAfter = box->text();
        d->reject();
      }
    });
    out.chosen = save ? dialogs_.saveFile("Сохранить ", "(*.vzr)|*.vzr")
                      : dialogs_.openFile("Загрузить", "(*.vzr)|*.vzr");
    return out;
  }
  std::string path(const QString& name) {
    return QFile::encodeName(dir_.filePath(name)).toStdString();
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(QDir(dir_.path()).mkdir("elsewhere"));
    for (const char* name : {"victim.vzr", "b", "elsewhere/x.vzr"})
      vzr::test::writeFile(dir_.filePath(name).toStdString(), "0\r\n");
  }

  void aNameHoldingAQuoteIsRefusedAndTheDialogStaysOpen() {
    const QString told =
        "VZR40-2: " + QString::fromUtf8(vzr::gui::kQuoteInNameText.data(),
                                        qsizetype(vzr::gui::kQuoteInNameText.size()));
    const QString names[] = {
        dir_.filePath("elsewhere") + "/my\"victim.vzr",  // Qt: victim.vzr here
        "a \"b\" c.vzr",                                 // Qt: b
        "\"victim.vzr\"",                                // Qt: victim.vzr
        "a\"",                                           // Qt disables its accept button
    };
    for (const bool save : {true, false}) {
      for (const QString& name : names) {
        const QByteArray trace = (save ? "save " : "open ") + name.toUtf8();
        const Outcome out = choose(save, name);
        QVERIFY2(!out.chosen, trace.constData());
        QCOMPARE(out.told, QStringList{told});
        QVERIFY2(out.stayedOpen, trace.constData());
        QCOMPARE(out.nameAfter, name);
      }
      // The accept button refuses it as Enter does.
      const Outcome clicked = choose(save, "a \"b\" c.vzr", true);
      QVERIFY(!clicked.chosen);
      QCOMPARE(clicked.told, QStringList{told});
      QVERIFY(clicked.stayedOpen);
    }
  }

  void anyOtherNameIsUsedExactlyAsTyped() {
    struct Case {
      QString typed;
      std::string chosen;
    } cases[] = {
        {"a 'b' c.vzr", path("a 'b' c.vzr")},
        {"victim.vzr", path("victim.vzr")},
        {"elsewhere/Слой 1.vzr", path("elsewhere/Слой 1.vzr")},
        {dir_.filePath("elsewhere/x.vzr"), path("elsewhere/x.vzr")},
        {"new", path("new")},  // no extension added
    };
    for (const bool save : {true, false}) {
      for (const Case& c : cases) {
        const Outcome out = choose(save, c.typed);
        QVERIFY2(out.told.isEmpty(), qPrintable(out.told.join('\n')));
        QVERIFY2(out.chosen.has_value(), qPrintable(c.typed));
        QCOMPARE(QString::fromStdString(*out.chosen), QString::fromStdString(c.chosen));
      }
    }
  }

 private:
  QTemporaryDir dir_;
  QtFileDialogs dialogs_{nullptr, {}};
};

QTEST_MAIN(FileDialogNameTest)
#include "file_dialog_name_test.moc"
