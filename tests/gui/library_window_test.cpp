// The material library window through the real windows, offscreen: opened by
// "Вставить", laid out as designed, picking a material into the layer table,
// the collapse/expand icon with and without its pictures, and an edit
// through the confirmation window.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/library_layout.h"
#include "gui/application.h"
#include "library/library_load.h"
#include "support/simulated_program.h"

using vzr::gui::Application;

// Opens the material library from the main window's insert command and follows a choice or an edit
// from the library's cells to the layer table, the confirmation window and the file on disk. All
// cases share one application and one temporary directory, with no reset between them, so they
// depend on running in the order they are declared: the first needs a library window that does not
// exist yet, the second an empty layer program. A case that alters the files restores them where
// later cases need them. insert() must have run once before label() can be used, as the window is
// created by its first showing.
class LibraryWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // The cases rewrite the library and delete a picture, so they work on copies of the data
    // files.
    for (const char* name : {"lib_material_vzr50.lmt", "lower.gif", "wider.gif"}) {
      QVERIFY(QFile::copy(QString(VZR_SOURCE_DIR "/data/") + name, dir_.filePath(name)));
      // QFile::copy carries the permissions over, so a read-only source would give a copy that
      // can't be rewritten.
      QFile::setPermissions(dir_.filePath(name), QFile::ReadOwner | QFile::WriteOwner);
    }
    app_ = vzr::test::startSimulated(dir_.path());
    QVERIFY(app_);
  }
  void cleanupTestCase() { app_.reset(); }

  void insertOpensTheLibraryWindowLaidOutAsDesigned() {
    QVERIFY(app_->library().view() == nullptr);  // created on the first show
    insert();
    vzr::gui::LibraryView* view = app_->library().view();
    QVERIFY(view != nullptr);
    QVERIFY(view->isVisible());
    QCOMPARE(view->windowTitle(), QString("БИБЛИОТЕКА МАТЕРИАЛОВ"));
    QCOMPARE(view->client()->palette().color(QPalette::Window), QColor(128, 128, 128));

    const double dpi = vzr::gui::screenLogicalDpi();
    // Layout sizes are in twips, 1440 to the inch. At 96 dpi a width of 2745 is 2745 * 96 / 1440 =
    // 183 pixels.
    const auto px = [dpi](int twips) { return qRound(twips * dpi / 1440.0); };
    QCOMPARE(view->client()->size(), QSize(px(2745), px(9480)));
    for (const auto& e : vzr::libraryLayout()) {
      QWidget* w = view->widget(e.name, e.row);
      QVERIFY2(w != nullptr, e.name.data());
      QCOMPARE(w->geometry().topLeft(), QPoint(px(e.left), px(e.top)));
      // The far edge is rounded from left + width, not from the width alone, so neighbours that
      // share an edge in twips share it in pixels too. QRect's bottom right corner lies inside the
      // rectangle, hence the - 1.
      QCOMPARE(w->geometry().bottomRight(),
               QPoint(px(e.left + e.width) - 1, px(e.top + e.height) - 1));
    }
    // A fixed sample beside the loop, which takes its expected values from the same layout table
    // and would not notice a wrong entry there.
    QCOMPARE(view->widget("Labn", 24)->pos(), QPoint(px(180), px(8010)));
    QCOMPARE(label("Label3")->text(), QString("  Z   Фактор"));
    QCOMPARE(label("Label1")->palette().color(QPalette::Window), QColor(240, 240, 240));

    // The shipped library: 24 rows of name, density and Z factor.
    for (int k = 1; k <= 24; ++k) {
      QVERIFY(label("Labn", k)->isVisible());
      QVERIFY(label("LabZ", k)->isVisible());
    }
    QCOMPARE(label("Labn", 1)->text(), QString("SiO2"));
    QCOMPARE(label("LabP", 1)->text(), QString("2.2"));
    QCOMPARE(label("LabZ", 1)->text(), QString("1.07"));
    QCOMPARE(label("Labn", 2)->text(), QString("SiO"));

    const QList<QAction*> menus = view->menuBar()->actions();
    QCOMPARE(menus.size(), 1);
    QCOMPARE(menus[0]->text(), QString("mater"));
    QStringList items;
    // Texts are compared as one list, so a missing, extra or reordered item fails as well.
    for (QAction* a : menus[0]->menu()->actions()) items << a->text();
    QCOMPARE(items, QStringList({"Удалить материал", "Вставить материал", "Коррекция материала",
                                 "переместить"}));
    QStringList move;
    for (QAction* a : menus[0]->menu()->actions()[3]->menu()->actions()) move << a->text();
    QCOMPARE(move, QStringList({"вверх на позицию", "вниз на позицию"}));
    // Nothing is selected yet.
    QVERIFY(!view->menuAction("delmat")->isEnabled());
  }

  // A right click picks nothing: the window stays and the program remains empty. A left press
  // inserts the material as layer 1 with its density 2.13 and Z factor 0.87 and hides the window.
  void thePickInsertsALayerAndHidesTheWindow() {
    insert();
    auto* name = label("Labn", 2);
    QTest::mouseClick(name, Qt::RightButton);
    QVERIFY(app_->library().view()->isVisible());
    QCOMPARE(app_->state().program.LAYER_COUNT, 0);

    // A double click: its second press comes to a hidden window.
    doubleClick(name);
    QVERIFY(!app_->library().view()->isVisible());
    QCOMPARE(app_->state().program.LAYER_COUNT, 1);
    auto* density = qobject_cast<QLineEdit*>(app_->view().widget("tabp", 1));
    QCOMPARE(density->text(), QString("2.13 (SiO)"));
    QCOMPARE(qobject_cast<QLabel*>(app_->view().widget("Labeln", 1))->text(), QString("1"));
    QCOMPARE(app_->state().program.layer(1).ZFACTOR, 0.87F);

    // Shown again with the same list; the picked cell is white.
    insert();
    QVERIFY(app_->library().view()->isVisible());
    QCOMPARE(name->palette().color(QPalette::Window), QColor(255, 255, 255));
    QCOMPARE(label("Labn", 24)->text(), QString("Ge"));
  }

  // Each left press switches between an outer width of 600 and one of 73 pixels. Before the first
  // press the window has its designed width and the icon no picture, with a tooltip of its own.
  void theIconWidensAndNarrowsTheWindow() {
    insert();
    vzr::gui::LibraryView* view = app_->library().view();
    auto* icon = label("Image1");
    QCOMPARE(icon->toolTip(), QString("показать всю таблицу"));
    QVERIFY(icon->pixmap().isNull());
    const int height = view->height();
    // The expected widths include the window frame, while width() does not, so the difference is
    // measured once and added in each comparison.
    const int frame = view->frameGeometry().width() - view->width();

    QTest::mouseClick(icon, Qt::LeftButton);
    QCOMPARE(view->width() + frame, 600);
    QCOMPARE(icon->toolTip(), QString("Свернуть таблицу"));
    // One pixel tells the two pictures apart: the dark point lies at x = 6 in one and at x = 21 in
    // the other.
    QCOMPARE(icon->pixmap().toImage().pixel(6, 13), qRgb(0, 0, 96));  // the point of "lower"

    QTest::mouseClick(icon, Qt::LeftButton);
    QCOMPARE(view->width() + frame, 73);
    QCOMPARE(icon->toolTip(), QString("Развернуть таблицу"));
    QCOMPARE(icon->pixmap().toImage().pixel(21, 13), qRgb(0, 0, 96));  // the point of "wider"
    QCOMPARE(view->height(), height);

    // The second press of a double click counts: two changes, back to narrow.
    doubleClick(icon);
    QCOMPARE(view->width() + frame, 73);
    QTest::mouseDClick(icon, Qt::LeftButton);  // that second press alone
    QCOMPARE(view->width() + frame, 600);
    QTest::mouseClick(icon, Qt::LeftButton);
    QTest::mouseClick(icon, Qt::RightButton);
    QCOMPARE(view->width() + frame, 73);

    // Without its picture the icon is blank; the click still works.
    QVERIFY(QFile::remove(dir_.filePath("lower.gif")));
    QTest::mouseClick(icon, Qt::LeftButton);
    QCOMPARE(view->width() + frame, 600);
    QCOMPARE(icon->toolTip(), QString("Свернуть таблицу"));
    QVERIFY(icon->pixmap().isNull());
    // Put back for the cases that follow, which use the same directory.
    QVERIFY(QFile::copy(VZR_SOURCE_DIR "/data/lower.gif", dir_.filePath("lower.gif")));
  }

  // A correction is followed from the selected cell to the file. Selecting the density cell is
  // enough to enable the command, and the prompt offers both name and density of that row.
  void aCorrectionThroughTheConfirmationWindow() {
    insert();
    vzr::gui::LibraryView* view = app_->library().view();
    QTest::mouseClick(label("LabP", 3), Qt::LeftButton);
    QVERIFY(view->menuAction("cormat")->isEnabled());
    QCOMPARE(label("LabP", 3)->frameShape(), QFrame::Box);

    // trigger() returns with the confirmation window still open, so the case can work its boxes
    // and buttons directly, without a timer as for a blocking dialog.
    view->menuAction("cormat")->trigger();
    vzr::gui::ConfirmationView* confirm = app_->library().confirmation();
    QVERIFY(confirm->isVisible());
    QCOMPARE(confirm->windowTitle(), QString("КОРРЕКЦИЯ"));
    QCOMPARE(qobject_cast<QLabel*>(confirm->widget("Label1"))->text(),
             QString("Материал TiO2  будет корректирован. Продолжить?"));
    auto* name = qobject_cast<QLineEdit*>(confirm->widget("nameBox"));
    auto* density = qobject_cast<QLineEdit*>(confirm->widget("densityBox"));
    QCOMPARE(name->text(), QString("TiO2"));
    QCOMPARE(density->text(), QString("4.26"));

    // Typed text and then "Нет": the next prompt shows the material again.
    name->selectAll();
    QTest::keyClicks(name, "xyz");
    QCOMPARE(name->text(), QString("xyz"));
    QTest::keyClick(name, Qt::Key_Return);  // Enter answers nothing
    QVERIFY(confirm->isVisible());
    QTest::mouseClick(qobject_cast<QPushButton*>(confirm->widget("no")), Qt::LeftButton);
    QVERIFY(!confirm->isVisible());
    // Asking again must refill the boxes from the material, so the rejected xyz may not reappear.
    view->menuAction("cormat")->trigger();
    QCOMPARE(name->text(), QString("TiO2"));

    density->selectAll();
    QTest::keyClicks(density, "4.2");
    QTest::mouseClick(qobject_cast<QPushButton*>(confirm->widget("yes")), Qt::LeftButton);
    QVERIFY(!confirm->isVisible());
    QCOMPARE(label("LabP", 3)->text(), QString("4.2"));
    QCOMPARE(label("Labn", 3)->text(), QString("TiO2"));
    // Read back from disk, because the labels alone would not show that the correction was saved.
    QFile file(dir_.filePath("lib_material_vzr50.lmt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // On disk the name carries a leading underscore, both values are quoted, and each ends its
    // line with CR LF.
    QVERIFY(bytes.contains("\"_TiO2\"\r\n\"4.2\"\r\n"));
    // 24 * 34 = 816 line ends in the whole file; a row lost or doubled by the rewrite would change
    // the number.
    QCOMPARE(bytes.count("\r\n"), 24 * 34);
  }

  // Closing the window by its frame must count as a refusal, in the core's visible flag as well as
  // on screen. If the two disagreed, the next command could not be relied on to ask again.
  void closingTheConfirmationWindowAnswersNo() {
    insert();
    vzr::gui::LibraryView* view = app_->library().view();
    QTest::mouseClick(label("Labn", 3), Qt::LeftButton);
    const QString name = label("Labn", 3)->text();
    view->menuAction("delmat")->trigger();
    vzr::gui::ConfirmationView* confirm = app_->library().confirmation();
    QVERIFY(confirm->isVisible());
    QCOMPARE(confirm->windowTitle(), QString("УДАЛЕНИЕ"));
    QVERIFY(confirm->close());
    QVERIFY(!confirm->isVisible());
    QVERIFY(!app_->library().core()->confirmation().visible);
    QCOMPARE(label("Labn", 3)->text(), name);
    // The next command asks again.
    view->menuAction("delmat")->trigger();
    QVERIFY(confirm->isVisible());
    QTest::mouseClick(qobject_cast<QPushButton*>(confirm->widget("no")), Qt::LeftButton);
    QVERIFY(!confirm->isVisible());
    QCOMPARE(label("Labn", 3)->text(), name);
  }

  // QLabel by default guesses whether a text is rich and would render the first name in bold with
  // its tags gone. The label must therefore be set to plain text and show the name character by
  // character.
  void namesFromTheFileAreShownAsTheyStand() {
    QFile file(dir_.filePath("lib_material_vzr50.lmt"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Two rows with commas between the values and bare numbers, unlike the one value per line that
    // a correction writes. Row 3 must then be hidden.
    file.write("\"_<b>bold</b>\",1,2\r\n\"_R&D\",3,4\r\n");
    file.close();
    // Loading goes straight to the core, so the window has to be drawn separately afterwards.
    QVERIFY(vzr::Form_Load(app_->library().core()->context()));
    app_->library().render();
    QCOMPARE(label("Labn", 1)->text(), QString("<b>bold</b>"));
    QCOMPARE(label("Labn", 1)->textFormat(), Qt::PlainText);
    QCOMPARE(label("Labn", 2)->text(), QString("R&D"));
    QVERIFY(!label("Labn", 3)->isVisible());

    // Removed first because QFile::copy does not overwrite an existing file. The second load
    // brings the original materials back into memory, not just onto the disk.
    QVERIFY(QFile::remove(dir_.filePath("lib_material_vzr50.lmt")));
    QVERIFY(QFile::copy(VZR_SOURCE_DIR "/data/lib_material_vzr50.lmt",
                        dir_.filePath("lib_material_vzr50.lmt")));
    QVERIFY(vzr::Form_Load(app_->library().core()->context()));
    app_->library().render();
  }

  // Closing hides the window and keeps the object, so the same view pointer is valid after the
  // next insert. The core's visible flag must follow, too.
  void closingHidesAndTheNextInsertShowsItAgain() {
    insert();
    vzr::gui::LibraryView* view = app_->library().view();
    QVERIFY(view->close());
    QVERIFY(!view->isVisible());
    QVERIFY(!app_->library().core()->controls().visible);
    insert();
    QVERIFY(view->isVisible());
  }

  void screenshot() {
    // For a person to look at: build/.../library_window.png
    insert();
    // The clicks give the icon a picture, which it lacks until its first press.
    QTest::mouseClick(label("Image1"), Qt::LeftButton);
    QTest::mouseClick(label("Image1"), Qt::LeftButton);
    app_->library().view()->grab().save("library_window.png");
  }

 private:
  // Goes through the main window's menu action, the operator's own way to the library.
  void insert() { app_->view().menuAction("inslayer")->trigger(); }
  // What a real double click delivers: its second press comes as a
  // MouseButtonDblClick (QTest::mouseDClick alone sends only that one).
  static void doubleClick(QWidget* w) {
    QTest::mousePress(w, Qt::LeftButton);
    QTest::mouseRelease(w, Qt::LeftButton);
    QTest::mouseDClick(w, Qt::LeftButton);
    QTest::mouseRelease(w, Qt::LeftButton);
  }
  // Row 0 is for labels that are not part of the list. The view is null before the first insert(),
  // so calling this earlier would dereference a null pointer.
  QLabel* label(std::string_view name, int row = 0) {
    return qobject_cast<QLabel*>(app_->library().view()->widget(name, row));
  }

  // Outlives app_, since members are destroyed in reverse order; the directory is deleted with its
  // files at the end.
  QTemporaryDir dir_;
  std::unique_ptr<Application> app_;
};

QTEST_MAIN(LibraryWindowTest)
#include "library_window_test.moc"
