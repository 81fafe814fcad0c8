#include "gui/window_icon.h"

#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QPainter>
#include <QSize>
#include <utility>

namespace vzr::gui {
namespace {

// Every answer is that of QIcon(path): the picture at its own size is read
// as that icon reads it, anything else is asked of such an icon made for
// the request and dropped after it.
class OnDemandIconEngine : public QIconEngine {
 public:
  OnDemandIconEngine(QString path, QList<QSize> sizes)
      : path_(std::move(path)), sizes_(std::move(sizes)) {}

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    if (mode == QIcon::Normal && state == QIcon::Off &&
        actualSize(size, mode, state) == sizes_.front()) {
      // The picture as the file's own icon holds it, read directly: through
      // that icon a copy would stay behind in the pixmap cache.
      QImage image;
      if (QImageReader(path_).read(&image)) return QPixmap::fromImage(std::move(image));
    }
    // A ratio of 1 hands the request to the file's own icon as it stands;
    // the icon this engine serves has already applied the screen's ratio.
    return QIcon(path_).pixmap(size, 1.0, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    // The file holds one picture, which every mode and state is made from:
    // it is drawn at its own size, scaled down to fit a smaller one.
    QSize actual = sizes_.front();
    if (actual.width() > size.width() || actual.height() > size.height())
      actual.scale(size, Qt::KeepAspectRatio);
    return actual;
  }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    QIcon(path_).paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return mode == QIcon::Normal && state == QIcon::Off ? sizes_ : QList<QSize>();
  }
  QIconEngine* clone() const override { return new OnDemandIconEngine(path_, sizes_); }

 private:
  QString path_;
  QList<QSize> sizes_;
};

}  // namespace

QIcon iconReadOnDemand(const QString& path) {
  // A PNG holds one picture, whose size the built-in reader takes from its
  // header. The file's own icon would find the format by loading every
  // image plugin, which the program sets its icon too early for: before
  // start-up opens the port and starts polling.
  QImageReader png(path, "png");
  png.setAutoDetectImageFormat(false);
  if (png.canRead()) {
    if (const QSize size = png.size(); size.isValid())
      return QIcon(new OnDemandIconEngine(path, {size}));
  }
  const QList<QSize> sizes = QIcon(path).availableSizes();
  if (sizes.size() != 1) return QIcon(path);
  return QIcon(new OnDemandIconEngine(path, sizes));
}

}  // namespace vzr::gui
