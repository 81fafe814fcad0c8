#include "gui/plot_snapshots.h"

#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <algorithm>
#include <string_view>

#include "io/file_io.h"

namespace vzr::gui {

QImage stackedPlots(const QImage& top, const QImage& bottom) {
  QImage out(std::max(top.width(), bottom.width()), top.height() + bottom.height(),
             QImage::Format_RGB32);
  out.fill(Qt::black);
  QPainter p(&out);
  // Device pixels as they are: the images' own ratio would scale them down.
  QImage a = top;
  QImage b = bottom;
  a.setDevicePixelRatio(1.0);
  b.setDevicePixelRatio(1.0);
  p.drawImage(0, 0, a);
  p.drawImage(0, a.height(), b);
  p.end();
  return out;
}

std::function<Status(const std::string& path)> QtPlotSnapshots::take() {
  // Deep copies: the canvases draw into their pixels directly, which a
  // shared copy would follow.
  return [top = thickness_.image().copy(),
          bottom = rate_.image().copy()](const std::string& path) -> Status {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!stackedPlots(top, bottom).save(&buffer, "PNG"))
      return Failure{0, path + ": изображение графиков не закодировано"};
    return writeFileAtomically(
        path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
  };
}

}  // namespace vzr::gui
