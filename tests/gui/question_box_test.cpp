// The program's question box as the operator meets it at start-up: "Да" and
// "Нет" in words, "Нет" the default, so that Enter, Space and Escape (keys
// pressed for something else while the program came up) answer no, and a
// text shown as written. Only a click on "Да", or Tab to it and Space,
// answers yes.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <optional>

#include "gui/qt_services.h"

class QuestionBoxTest : public QObject {
  Q_OBJECT

  // Asks through the program's dialogs; `act` runs on the box once it
  // stands and must close it: the answer it gave, or none when the box was
  // still open after it (then closed here).
  static std::optional<bool> ask(const std::function<void(QMessageBox&)>& act,
                                 QString* shown = nullptr) {
    vzr::gui::QtDialogs dialogs(nullptr, {});
    bool closed = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box != nullptr);
      QVERIFY(QTest::qWaitForWindowActive(box));
      QVERIFY(dialogs.showing());
      if (shown != nullptr) *shown = box->text();
      act(*box);
      closed = !box->isVisible();
      if (!closed) box->reject();
    });
    const bool yes = dialogs.question("Продолжить <b>слой</b> 4?\nВторая строка", "ПРОДОЛЖИТЬ?");
    if (!closed) return std::nullopt;
    return yes;
  }
  static QPushButton* button(QMessageBox& box, QMessageBox::StandardButton which) {
    return qobject_cast<QPushButton*>(box.button(which));
  }

 private slots:
  void theButtonsSayYesAndNoAndNoIsTheDefault() {
    QString text;
    const std::optional<bool> answer = ask(
        [](QMessageBox& box) {
          QCOMPARE(box.windowTitle(), QString("ПРОДОЛЖИТЬ?"));
          QCOMPARE(button(box, QMessageBox::Yes)->text(), QString("Да"));
          QCOMPARE(button(box, QMessageBox::No)->text(), QString("Нет"));
          QCOMPARE(box.defaultButton(), button(box, QMessageBox::No));
          QCOMPARE(box.escapeButton(), box.button(QMessageBox::No));
          QVERIFY(!button(box, QMessageBox::Yes)->autoDefault());
          QCOMPARE(QApplication::focusWidget(), button(box, QMessageBox::No));
          QCOMPARE(box.textFormat(), Qt::PlainText);
          button(box, QMessageBox::No)->click();
        },
        &text);
    QCOMPARE(answer, std::optional<bool>(false));
    QCOMPARE(text, QString("Продолжить <b>слой</b> 4?\nВторая строка"));
  }

  void keysMeantForSomethingElseAnswerNo() {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}) {
      const auto answer = ask([key](QMessageBox& box) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &box;
        QTest::keyClick(target, key);
      });
      QCOMPARE(answer, std::optional<bool>(false));
    }
  }

  void aClickOnYesOrTabAndSpaceAnswerYes() {
    QCOMPARE(ask([](QMessageBox& box) {
               QTest::mouseClick(button(box, QMessageBox::Yes), Qt::LeftButton);
             }),
             std::optional<bool>(true));
    QCOMPARE(ask([](QMessageBox& box) {
               QPushButton* yes = button(box, QMessageBox::Yes);
               for (int i = 0; i < 3 && QApplication::focusWidget() != yes; ++i)
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
               QCOMPARE(QApplication::focusWidget(), yes);
               QTest::keyClick(yes, Qt::Key_Space);
             }),
             std::optional<bool>(true));
  }

  void closingTheBoxAnswersNo() {
    QCOMPARE(ask([](QMessageBox& box) { box.close(); }), std::optional<bool>(false));
  }
};

QTEST_MAIN(QuestionBoxTest)
#include "question_box_test.moc"
