#pragma once

#include <QLabel>

namespace vzr::gui {

/// A label that shows a number the program changes ten times a second.
/// A plain label has Qt fill its background with one painter and draws its
/// text with another; this one does both with one, the costlier half of a
/// repaint. With a frame, a margin, an indent, wrapping, a buddy or a
/// background that is not one opaque colour it draws as a plain label.
/// Its pixels are a plain label's.
class NumberLabel : public QLabel {
 public:
  explicit NumberLabel(const QString& text, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool drawsItself() const;
};

}  // namespace vzr::gui
