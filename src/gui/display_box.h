#pragma once

#include <QImage>
#include <QLineEdit>

class QStyle;
class QStyleOption;

namespace vzr::gui {

/// A read-only text box that shows a value the program sets. Where nothing
/// lies beneath it but its parent's plain background, it paints that
/// background itself, so a change repaints the box alone instead of the
/// window's whole stack of widgets under its rectangle, and it keeps its
/// empty panel as a picture that only the text is drawn over. The pixels
/// are those of a plain read-only QLineEdit. What lies beneath is looked at
/// when the box is shown, moved or resized: the form's widgets stay where
/// the layout puts them.
class DisplayBox : public QLineEdit {
 public:
  explicit DisplayBox(const QString& text, QWidget* parent);

  /// Whether the box paints the background beneath itself.
  bool paintsBackground() const { return paintsBackground_; }

  /// Draws the panel `option` describes from the kept picture, drawing that
  /// first with `style` when the panel changed. False where the picture
  /// would not give the very same pixels: the caller draws the panel itself,
  /// over the background the box has painted if it paints it.
  bool drawPanel(const QStyleOption& option, QPainter& painter, const QStyle& style) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// Everything the panel's pixels depend on.
  struct PanelKey {
    QSize size;
    qreal ratio = 0;
    QImage::Format format = QImage::Format_Invalid;
    int state = 0;
    qint64 palette = 0;
    int group = 0;
    QRgb beneath = 0;
    bool operator==(const PanelKey&) const = default;
  };

  void settleBackground();
  // settleBackground(), and the parent watched while the box paints its background.
  void settlePlace();

  bool paintsBackground_ = false;
  mutable PanelKey panelKey_;
  mutable QImage panel_;
};

}  // namespace vzr::gui
