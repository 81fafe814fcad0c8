#pragma once

#include <QImage>
#include <functional>
#include <string>

#include "gui/qt_canvas.h"
#include "window/services.h"

namespace vzr::gui {

/// The plots' pictures from their canvases: take() copies the two images on
/// the user-interface thread, the job stacks them (the thickness plot above
/// the rate plot, at their pixel size) and writes the PNG through a
/// temporary file renamed into place.
class QtPlotSnapshots : public PlotSnapshots {
 public:
  /// Both canvases must outlive this.
  QtPlotSnapshots(const QtCanvas& thickness, const QtCanvas& rate)
      : thickness_(thickness), rate_(rate) {}

  std::function<Status(const std::string& path)> take() override;

 private:
  const QtCanvas& thickness_;
  const QtCanvas& rate_;
};

/// The two images as one: `top` above `bottom`, as wide as the wider, in
/// 32-bit pixels with a device pixel ratio of 1.
QImage stackedPlots(const QImage& top, const QImage& bottom);

}  // namespace vzr::gui
