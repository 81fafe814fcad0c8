#pragma once

#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTextLayout>
#include <vector>

class QStyle;
class QStyleOption;

namespace vzr::gui {

/// A read-only text box that shows a value the program sets, many times a
/// second. Where nothing lies beneath it but its parent's plain background
/// and other display boxes (the cells of a table column overlap their row
/// neighbours' frames), it paints what lies beneath itself, so a change
/// repaints the box alone instead of the window's whole stack of widgets
/// under its rectangle, and it keeps its empty panel, with what lies
/// beneath, as a picture that only the text is drawn over. The pixels are
/// those of a plain read-only QLineEdit.
class DisplayBox : public QLineEdit {
 public:
  explicit DisplayBox(const QString& text, QWidget* parent);

  /// Whether the box paints what lies beneath itself.
  bool paintsBackground() const { return paintsBackground_; }

  /// Draws the panel `option` describes, and what lies beneath it, from the
  /// kept picture, drawing that first with `style` when anything in it
  /// changed. False where the picture would not give the very same pixels:
  /// what lies beneath is then painted directly, and the caller draws the
  /// panel itself.
  bool drawPanel(const QStyleOption& option, QPainter& painter, const QStyle& style) const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// Everything the picture's pixels depend on.
  struct PanelKey {
    QSize size;
    qreal ratio = 0;
    QImage::Format format = QImage::Format_Invalid;
    int state = 0;
    qint64 palette = 0;
    int group = 0;
    QRgb beneath = 0;
    /// The pictures of the boxes beneath, where they lie.
    std::vector<std::pair<qint64, QPoint>> boxes;
    bool operator==(const PanelKey&) const = default;
  };

  /// The picture of this box as it stands, for a target of `format` at
  /// `ratio`; null where it cannot be kept.
  const QImage& picture(QImage::Format format, qreal ratio) const;
  const QImage& pictureOf(const QStyleOption& option, QImage::Format format, qreal ratio,
                          const QStyle& style) const;
  /// Paints what lies beneath the box as Qt composes it: the parent's
  /// background, then each box beneath with what lies beneath that.
  void paintBeneath(QPainter& painter) const;
  /// Whether the text, drawn over the picture, reaches `area` (in the parent).
  bool textReaches(const QRect& area) const;
  /// The boxes beneath that are shown, bottom first.
  std::vector<const DisplayBox*> shownBeneath() const;

  /// The line laid out as QLineEdit lays out its own, for the text shown.
  const QTextLayout& line() const;
  /// Whether the box draws its line itself: QLineEdit would draw no more
  /// than the laid-out line in its contents (no cursor, selection,
  /// placeholder or scrolling).
  bool drawsLineItself() const;
  /// QLineEdit keeps where its line was drawn for the mouse: before the
  /// mouse acts on the line, it draws it once itself.
  void settleScroll();

  void settleBackground();
  // Which siblings lie beneath, settleBackground(), and the parent watched
  // while the box paints its background.
  void settlePlace();
  /// The boxes above that `area` (in the parent) reaches settle their
  /// place again and, where they overlap this box, repaint.
  void touchAbove(const QRect& area, bool resettle) const;

  bool paintsBackground_ = false;
  /// Only display boxes lie beneath, and their texts never reach this box.
  bool stackable_ = false;
  std::vector<QPointer<DisplayBox>> beneath_;
  mutable QTextLayout line_;
  mutable QString lineText_;
  mutable QFont lineFont_;
  bool scrollStale_ = false;
  bool qtDraws_ = false;
  mutable PanelKey panelKey_;
  mutable QImage panel_;
};

}  // namespace vzr::gui
