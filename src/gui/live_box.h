#pragma once

#include <QGlyphRun>
#include <QImage>
#include <QTextLayout>
#include <QWidget>
#include <optional>

#include "gui/glyph_cells.h"
#include "gui/number_glyphs.h"

class QStyleOptionFrame;

namespace vzr::gui {

/// Where a panel is one colour.
struct FlatPanel {
  QRgb colour = 0;
  QRect area;
};

/// A read-only box for a number the program rewrites with every frame of a
/// run (the live thickness, the running layer's cell). It draws as a
/// read-only QLineEdit, panel, frame and line in the same pixels, and screen
/// readers read its text, but it is no QLineEdit: one of those lays its line
/// out and repaints its whole rectangle, frame included, at every setText,
/// and in a table column the frames overlap the neighbouring cells, which
/// Qt then repaints too. Here the line lives in a child that covers only the
/// contents it is clipped to: a new text repaints that child alone, over a
/// kept picture of the panel beneath it where nothing but the parent's plain
/// background lies under the box there.
class LiveBox : public QWidget {
  Q_OBJECT

 public:
  explicit LiveBox(const QString& text, QWidget* parent);

  const QString& text() const { return text_; }
  void setText(const QString& text);
  Qt::Alignment alignment() const { return alignment_; }
  void setAlignment(Qt::Alignment alignment);

  /// Whether the line's child paints the panel beneath it itself.
  bool linePaintsBeneath() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Line;

  /// The panel as a QLineEdit describes its own to the style.
  QStyleOptionFrame panel() const;
  /// Where the line is drawn: the panel's contents.
  QRect lineClip(const QStyleOptionFrame& panel) const;
  const QTextLine& laidOut() const;
  /// Draws the line for a repaint of `area`, in the box's coordinates.
  void paintLine(QPainter& p, const QRect& area);
  /// `text` as a number's glyphs, placed as the line draws them with the
  /// line scrolled by `scroll`, which placing it moves; none where the line
  /// is drawn otherwise.
  std::optional<GlyphLine> glyphLine(const QString& text, int& scroll);
  /// Paints the panel under the line: where it is one colour, and which, if
  /// the kept picture gave it.
  std::optional<FlatPanel> panelBeneathLine(QPainter& p, const QStyleOptionFrame& option) const;
  /// The line's child covers the contents; it paints what lies beneath it
  /// only where that is the parent's plain background and this box's panel.
  void settleLine();

  struct PictureKey {
    QSize size;
    qreal ratio = 0;
    QImage::Format format = QImage::Format_Invalid;
    int state = 0;
    qint64 palette = 0;
    int group = 0;
    QRgb beneath = 0;
    bool operator==(const PictureKey&) const = default;
  };

  QString text_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
  Line* line_ = nullptr;
  /// How far the line is scrolled left: kept from drawing to drawing, as a
  /// QLineEdit keeps it, for a line too long for the box.
  int scroll_ = 0;
  NumberGlyphs glyphs_;
  /// The glyphs the last drawing of the line drew, if it drew glyphs.
  std::optional<GlyphLine> drawn_;
  mutable QTextLayout layout_;
  mutable QTextLine textLine_;
  mutable bool isLaidOut_ = false;
  mutable PictureKey pictureKey_;
  mutable QImage picture_;
  mutable std::optional<FlatPanel> pictureFlat_;
  GlyphCells cells_;
};

}  // namespace vzr::gui
