// The window's icon read on demand against the icon of the same file held
// whole: every answer a window system or a widget can ask for is the same.
#include <QPainter>
#include <QtTest>

#include "gui/window_icon.h"

class WindowIconTest : public QObject {
  Q_OBJECT

  const QString file_ = VZR_SOURCE_DIR "/packaging/icons/ru.vzr50.vzr-256.png";

 private slots:
  void answersAsTheIconHeldWhole() {
    const QIcon held(file_);
    const QIcon onDemand = vzr::gui::iconReadOnDemand(file_);
    QVERIFY(!held.isNull());
    QVERIFY(!onDemand.isNull());
    const QList<QSize> sizes{{256, 256}, {300, 300}, {64, 64}, {48, 32}, {16, 16}, {1, 1}};
    for (const QIcon::Mode mode :
         {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
      for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
        QCOMPARE(onDemand.availableSizes(mode, state), held.availableSizes(mode, state));
        for (const QSize& size : sizes) {
          const QString where = QString("mode %1 state %2 size %3x%4")
                                    .arg(mode)
                                    .arg(state)
                                    .arg(size.width())
                                    .arg(size.height());
          QVERIFY2(onDemand.actualSize(size, mode, state) == held.actualSize(size, mode, state),
                   qPrintable(where));
          for (const qreal ratio : {1.0, 2.0}) {
            const QPixmap a = onDemand.pixmap(size, ratio, mode, state);
            const QPixmap b = held.pixmap(size, ratio, mode, state);
            QVERIFY2(a.devicePixelRatio() == b.devicePixelRatio(), qPrintable(where));
            QVERIFY2(a.toImage() == b.toImage(), qPrintable(where));
          }
        }
      }
    }
    // Drawn into a box larger than the picture and into a smaller one.
    for (const QRect& box : {QRect(3, 5, 300, 280), QRect(0, 0, 40, 40)}) {
      QImage a(320, 300, QImage::Format_ARGB32_Premultiplied);
      QImage b = a;
      a.fill(Qt::transparent);
      b.fill(Qt::transparent);
      {
        QPainter p(&a);
        onDemand.paint(&p, box);
      }
      {
        QPainter p(&b);
        held.paint(&p, box);
      }
      QCOMPARE(a, b);
    }
  }
};

QTEST_MAIN(WindowIconTest)
#include "window_icon_test.moc"
