// The time to go and the threshold alert as the real widgets show them: the
// tooltips of the live thickness and the threshold during a run, and the
// threshold display turning amber, against the built-in simulated monitor.
#include <QApplication>
#include <QCursor>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include "gui/application.h"
#include "gui/main_view.h"
#include "sim/crystal.h"

using vzr::gui::Application;

class EndpointGuiTest : public QObject {
  Q_OBJECT

 private slots:
  void theTooltipsAndTheAmberReachTheWidgets() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    vzr::gui::installFontSubstitutes();
    vzr::CommandLine cl;
    cl.simulate = true;
    cl.dataDir = dir.path().toStdString();
    cl.extras.alertPercent = 50;
    Application app(cl, cl.dataDir);
    QVERIFY(app.start().ok());
    QVERIFY(QTest::qWaitForWindowExposed(&app.view()));

    // A layer the simulated crystal (2 Å/s) takes half-way in about 2 s.
    const vzr::sim::CrystalSettings crystal;
    vzr::ProgramState& s = app.state();
    s.program.LAYER_COUNT = s.program.NLAYER = 1;
    s.program.CUR_LAYER = 1;
    vzr::LayerRecord& layer = s.program.layer(1);
    layer.THRESHOLD = 8;
    layer.DENSITY = crystal.density;
    layer.KGF = crystal.kgf;
    app.core().showTab();
    app.view().render();
    QTRY_COMPARE_WITH_TIMEOUT(s.GENERATION, vzr::kTrue, 3000);

    QWidget* thickness = app.view().widget("Text16");
    QWidget* threshold = app.view().widget("Text17");
    QVERIFY(thickness && threshold);
    QCOMPARE(threshold->toolTip(), QString());
    const QColor white(255, 255, 255);
    QCOMPARE(threshold->palette().color(QPalette::Base), white);

    QTest::mouseClick(qobject_cast<QPushButton*>(app.view().widget("Command1")), Qt::LeftButton);
    QCOMPARE(s.RUNNING, 1);
    QTRY_VERIFY_WITH_TIMEOUT(threshold->toolTip().contains("До порога: "), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(
        threshold->toolTip().contains("Время до порога при текущей скорости: "), 3000);
    QCOMPARE(thickness->toolTip(), threshold->toolTip());
    // A tooltip the operator holds open follows the figures as they change.
    const QPoint over = threshold->mapToGlobal(threshold->rect().center());
    QCursor::setPos(over);
    QToolTip::showText(over, threshold->toolTip(), threshold);
    QVERIFY(QToolTip::isVisible());
    const QString first = QToolTip::text();
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::text() != first, 3000);
    QCOMPARE(QToolTip::text(), threshold->toolTip());
    QTRY_COMPARE_WITH_TIMEOUT(threshold->palette().color(QPalette::Base), QColor(255, 191, 0),
                              8000);
    QVERIFY(s.THICKNESS >= 4.0);
    // The live thickness keeps its own colour.
    QCOMPARE(thickness->palette().color(QPalette::Base), QColor(192, 255, 192));

    QTest::mouseClick(qobject_cast<QPushButton*>(app.view().widget("Command1")), Qt::LeftButton);
    QCOMPARE(s.RUNNING, 0);
    QCOMPARE(threshold->toolTip(), QString());
    QCOMPARE(thickness->toolTip(), QString());
    QCOMPARE(threshold->palette().color(QPalette::Base), white);
  }
};

QTEST_MAIN(EndpointGuiTest)
#include "endpoint_gui_test.moc"
