// The layer-program file through the real window: the Qt file dialogs, the
// table they fill and the bytes they write.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "files/layer_program_file.h"
#include "gui/application.h"
#include "gui/qt_file_dialogs.h"
#include "support/fakes.h"
#include "support/programs.h"
#include "support/simulated_program.h"

using vzr::gui::Application;

namespace {

// Raised for each dialog that a test did not close itself, and for an unexpected question;
// cleanup() requires it to be 0 after every case.
int leftOpen = 0;

// Runs `act` on the next modal dialog once it is open, from inside its loop.
// A dialog still open afterwards is counted and closed, so that a test fails
// instead of hanging.
void onNextModal(std::function<void(QWidget*)> act) {
  // Call this before the action that opens the dialog: a modal dialog blocks its caller, so the
  // timer has to be waiting already and fires inside the dialog's own loop. `act` may capture the
  // test's locals by reference as long as they outlive the dialog.
  QTimer::singleShot(0, [act = std::move(act)] {
    QPointer<QWidget> w;
    // The condition also stores the widget it finds. After five seconds without a modal widget
    // `act` is not run, and the test's later checks have to notice that.
    if (!QTest::qWaitFor([&] { return (w = QApplication::activeModalWidget()) != nullptr; }, 5000))
      return;
    act(w);
    // The check waits for one more turn of the loop, so a dialog that `act` has just closed can go
    // away first. QPointer becomes null if the dialog is deleted meanwhile.
    QTimer::singleShot(0, [w] {
      if (w && QApplication::activeModalWidget() == w) {
        ++leftOpen;
        if (auto* d = qobject_cast<QDialog*>(w.data())) d->reject();
      }
    });
  });
}

// Types the name into the dialog's name box and presses Enter, as an operator would.
void typeAndEnter(QFileDialog* d, const QString& name) {
  // "fileNameEdit" is the object name inside Qt's own file dialog; a native platform dialog has no
  // such child and would fail here.
  auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
  QVERIFY(edit != nullptr);
  edit->setText(name);
  QTest::keyClick(edit, Qt::Key_Return);
}

// The names the dialog shows after its filter, sorted so that the view's order does not matter.
// The list is empty when the view or its model is not there.
QStringList listed(QFileDialog* d) {
  QStringList names;
  auto* view = d->findChild<QListView*>("listView");
  if (view == nullptr || view->model() == nullptr) return names;
  // The model also holds the folders above; only rows under the view's root index belong to the
  // folder on display.
  const QModelIndex root = view->rootIndex();
  for (int r = 0; r < view->model()->rowCount(root); ++r)
    names << view->model()->index(r, 0, root).data().toString();
  names.sort();
  return names;
}

}  // namespace

class ProgramFileGuiTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // One application and one folder serve every case, so the program, window title and files left
    // by one case are there for the next.
    app_ = vzr::test::startSimulated(dir_.path());
    QVERIFY(app_);
  }
  void cleanupTestCase() { app_.reset(); }
  void cleanup() { QCOMPARE(leftOpen, 0); }

  void filtersMatchTheExtensionInAnyCase() {
    // A filter is a list of description and pattern pairs split by bars. Each letter of an
    // extension becomes a class of both cases, so VZR gives [vV][zZ][rR].
    QCOMPARE(vzr::gui::QtFileDialogs::nameFilters("(*.VZR)|*.VZR"),
             QStringList{"(*.VZR) (*.[vV][zZ][rR])"});
    // The closing bar must not add an empty second filter.
    QCOMPARE(vzr::gui::QtFileDialogs::nameFilters("(*.vzr)|*.vzr|"),
             QStringList{"(*.vzr) (*.[vV][zZ][rR])"});
    // Several patterns in one filter are split by semicolons on the way in and by spaces on the
    // way out.
    QCOMPARE(vzr::gui::QtFileDialogs::nameFilters("A|*.a;*.b|B|*.c"),
             (QStringList{"A (*.[aA] *.[bB])", "B (*.[cC])"}));
  }

  void loadShowsTheProgramAndSaveWritesTheSameBytes() {
    vzr::LayerProgram program;
    program.NLAYER = 10;
    for (int k = 1; k <= 10; ++k) {
      auto& l = program.layer(k);
      // The names try Cyrillic text and a comma inside a value. The threshold of 100 times k makes
      // each row recognisable: layer 8 must show 800.
      l.MATERIAL = k == 1 ? "Оксид титана" : "m, " + std::to_string(k);
      l.THICK = static_cast<std::int16_t>(k);
      l.THRESHOLD = static_cast<std::int16_t>(100 * k);
      l.DENSITY = 2.2F;
      l.ZFACTOR = 1.0F;
      l.KGF = 98.5F;
    }
    // These bytes are both the file to load and the expected content of the saved copy, so any
    // value lost or reformatted on the way shows up as a difference.
    const std::string original = vzr::layerProgramBytes(program);
    const QString sub = dir_.filePath("programs");
    QVERIFY(QDir().mkpath(sub));
    const QString path = sub + "/prog.VZR";
    vzr::test::writeFile(path.toStdString(), original);
    vzr::test::writeFile((sub + "/lower.vzr").toStdString(), "0\r\n");
    vzr::test::writeFile((sub + "/other.txt").toStdString(), "0\r\n");

    auto& view = app_->view();
    QStringList seen;
    onNextModal([&](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      QVERIFY(d != nullptr);
      QCOMPARE(d->windowTitle(), QString("Загрузить"));
      QCOMPARE(d->acceptMode(), QFileDialog::AcceptOpen);
      d->setDirectory(sub);
      (void)QTest::qWaitFor([&] { return listed(d).size() >= 2; }, 5000);
      seen = listed(d);
      typeAndEnter(d, path);
    });
    // trigger() returns only after the dialog is closed and the load is done, so `seen` and the
    // table can be checked right after it.
    view.menuAction("Load")->trigger();
    // The filter shows both letter cases of the extension and nothing else.
    QCOMPARE(seen, (QStringList{"lower.vzr", "prog.VZR"}));
    QCOMPARE(view.windowTitle(), "ВZR" + path);
    // A table cell may be a label or an edit field; this reads the text of either.
    auto text = [&](const char* name, int row) {
      QWidget* w = view.widget(name, row);
      if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
      return qobject_cast<QLineEdit*>(w)->text();
    };
    QCOMPARE(text("Labeln", 1), QString("1"));
    QCOMPARE(text("tabp", 1), QString("2.2 (Оксид титана)"));
    QCOMPARE(view.widget("tabp", 1)->toolTip(), QString("Оксид титана"));
    QCOMPARE(text("tabporthic", 8), QString("800"));
    QCOMPARE(text("tabkgf", 8), QString("98.5"));
    QVERIFY(view.widget("Labeln", 8)->isVisible());

    // The save dialog starts where the load was, and writes the name as typed.
    const QString copy = sub + "/copy";
    QString startedIn;
    onNextModal([&](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      QVERIFY(d != nullptr);
      QCOMPARE(d->windowTitle(), QString("Сохранить "));
      // Read before the name is typed, while the dialog still stands in the folder it opened with.
      startedIn = d->directory().absolutePath();
      typeAndEnter(d, copy);
    });
    view.menuAction("Save")->trigger();
    QCOMPARE(startedIn, QDir(sub).absolutePath());
    QCOMPARE(QByteArray::fromStdString(vzr::test::readFile(copy.toStdString())),
             QByteArray::fromStdString(original));
    // The name was typed without an extension and must not get one.
    QVERIFY(!QFile::exists(copy + ".vzr"));

    // Saving over it again asks nothing.
    onNextModal([&](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      QVERIFY(d != nullptr);
      // A question about replacing the file would be a box over the dialog.
      QTimer::singleShot(0, [d = QPointer<QFileDialog>(d)] {
        auto* asked = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (d && asked && asked != d && asked->parentWidget() == d) {
          ++leftOpen;
          asked->reject();
        }
      });
      typeAndEnter(d, copy);
    });
    view.menuAction("Save")->trigger();
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }

  void aFileThatEndsInsideALayerIsToldInAMessageBox() {
    const QString path = dir_.filePath("broken.vzr");
    vzr::test::writeFile(path.toStdString(), "2\r\n5\r\n");
    const QString before = app_->view().windowTitle();
    QString title, message;
    onNextModal([&](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      QVERIFY(d != nullptr);
      typeAndEnter(d, path);
      // Armed once the file dialog has been answered, so the next modal widget is the message box.
      onNextModal([&](QWidget* box) {
        auto* m = qobject_cast<QMessageBox*>(box);
        QVERIFY(m != nullptr);
        title = m->windowTitle();
        message = m->text();
        m->accept();
      });
    });
    app_->view().menuAction("Load")->trigger();
    QCOMPARE(title, QString("VZR40-2"));
    QCOMPARE(message, QString("Ошибка чтения: неожиданный конец файла (строка 3, слой 1: порог. "
                              "толщина)"));
    // The title keeps the earlier name, yet LAYER_COUNT is 2, the count from the first line of the
    // broken file.
    QCOMPARE(app_->view().windowTitle(), before);
    QCOMPARE(app_->state().program.LAYER_COUNT, 2);
  }

  void aValueStillBeingTypedIsSavedFromTheMenuByMouse() {
    // A Z factor typed and not left; "Файл" then "Сохранить " with the mouse.
    vzr::test::fillDistinct(app_->state(), 3);
    app_->core().showTab();
    app_->view().render();
    auto* z = qobject_cast<QLineEdit*>(app_->view().widget("tabz", 2));
    QTest::mouseClick(z, Qt::LeftButton);
    z->selectAll();
    // The comma is taken as the decimal sign: "0,75" must end up as 0.75.
    QTest::keyClicks(z, "0,75");
    QMenuBar* bar = app_->view().menuBar();
    QAction* file = bar->actions().at(0);
    // The field is never left for another one before the save, so the save itself has to bring the
    // typed value into the program.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    const QString path = dir_.filePath("typed.vzr");
    // Armed before the click on the menu entry, since the save dialog may open inside that click.
    onNextModal([&](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      QVERIFY(d != nullptr);
      typeAndEnter(d, path);
    });
    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(app_->view().menuAction("Save")).center());
    // The file may appear after the click returns, so this polls for it instead of checking once.
    QTRY_VERIFY(QFile::exists(path));
    QCOMPARE(app_->state().program.layer(2).ZFACTOR, 0.75F);
    vzr::LayerProgram read;
    // Reading the file back shows that the new value was stored before the bytes were written, not
    // just afterwards in memory.
    QVERIFY(vzr::readLayerProgram(vzr::test::readFile(path.toStdString()), read).status.ok());
    QCOMPARE(read.layer(2).ZFACTOR, 0.75F);
  }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<Application> app_;
};

QTEST_MAIN(ProgramFileGuiTest)
#include "program_file_gui_test.moc"
