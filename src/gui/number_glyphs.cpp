/*
 * Builds a number's glyph run from glyphs cached one character at a time, and finds which pixels
 * differ between two such runs. layOut sends a character through QTextLayout only the first time
 * it meets it; its caches belong to one font and are dropped when another is passed. changedArea
 * keeps no state and compares the runs position by position.
 */
#include "gui/number_glyphs.h"

#include <QFontMetrics>
#include <QList>
#include <QPointF>
#include <QTextLayout>

namespace vzr::gui {

bool NumberGlyphs::layOut(const QFont& font, const QString& text, QGlyphRun& run,
                          LineMetrics& metrics) {
  // With shaping on, kerning could make a glyph's place depend on its neighbours, which a cache
  // keyed by single characters cannot express.
  if ((font.styleStrategy() & QFont::PreferNoShaping) == 0) return false;
  if (font != font_) {
    font_ = font;
    raw_ = QRawFont();
    glyphs_.clear();
    heights_.clear();
  }
  QList<quint32> indexes;
  QList<QPointF> positions;
  indexes.reserve(text.size());
  positions.reserve(text.size());
  QString shape = text;
  qreal x = 0;
  qreal overhang = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // Only characters a number is made of, each a glyph of its own.
    if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+' || c == u' ' || c == u','))
      return false;
    auto it = glyphs_.find(c.unicode());
    if (it == glyphs_.end()) {
      // The glyph and advance a layout gives the character, with no
      // shaping the same wherever it stands.
      QTextLayout alone(QString(c), font);
      alone.beginLayout();
      const QTextLine line = alone.createLine();
      alone.endLayout();
      const QList<QGlyphRun> runs = alone.glyphRuns();
      // Index 0 is a font's missing glyph, and a differing raw font means fallback; the run can
      // carry only one raw font. Returning here leaves the caller's run and metrics untouched, as
      // both are written only at the end.
      if (runs.size() != 1 || runs[0].glyphIndexes().size() != 1 ||
          runs[0].glyphIndexes()[0] == 0 || (raw_.isValid() && runs[0].rawFont() != raw_))
        return false;
      raw_ = runs[0].rawFont();
      const qreal advance = raw_.advancesForGlyphIndexes(runs[0].glyphIndexes()).value(0).x();
      it = glyphs_.insert(c.unicode(), {runs[0].glyphIndexes()[0], advance,
                                        qMax(0.0, line.naturalTextWidth() - advance)});
    }
    indexes.append(it->index);
    positions.append(QPointF(x, 0));
    x += it->advance;
    // Overwritten on each pass, so only the last character's overhang reaches the width.
    overhang = it->overhang;
    // "-12.5" and "-37.8" both become "-00.0" and share one cached height.
    if (c.isDigit()) shape[i] = u'0';
  }
  auto height = heights_.find(shape);
  if (height == heights_.end()) {
    const QFontMetrics fm(font);
    height = heights_.insert(shape, qMax(fm.boundingRect(text).height(), fm.height()));
  }
  run.setRawFont(raw_);
  run.setGlyphIndexes(indexes);
  run.setPositions(positions);
  metrics = {raw_.ascent(), raw_.descent(), x + overhang, x, *height};
  return true;
}

std::optional<QRect> changedArea(const GlyphLine& was, const GlyphLine& now) {
  const QRawFont font = now.run.rawFont();
  if (was.origin != now.origin || was.clipped != now.clipped || was.run.rawFont() != font)
    return std::nullopt;
  const QList<quint32> oldGlyphs = was.run.glyphIndexes();
  const QList<quint32> newGlyphs = now.run.glyphIndexes();
  const QList<QPointF> oldAt = was.run.positions();
  const QList<QPointF> newAt = now.run.positions();
  QRectF ink;
  const auto add = [&](quint32 glyph, QPointF at) {
    ink |= font.boundingRect(glyph).translated(at);
  };
  for (qsizetype i = 0; i < qMax(oldGlyphs.size(), newGlyphs.size()); ++i) {
    const bool inOld = i < oldGlyphs.size();
    const bool inNew = i < newGlyphs.size();
    // From "12.3" to "12.4" only the last glyph is added, in its old and new form; a glyph that
    // merely moved counts as changed too.
    if (inOld && inNew && oldGlyphs[i] == newGlyphs[i] && oldAt[i] == newAt[i]) continue;
    if (inOld) add(oldGlyphs[i], oldAt[i]);
    if (inNew) add(newGlyphs[i], newAt[i]);
  }
  // An empty rectangle means nothing to repaint, unlike nullopt, which gives no answer.
  if (ink.isNull()) return QRect();
  // Smoothing reaches a device pixel past the outline, hinting may move it
  // by one more.
  return ink.translated(now.origin).adjusted(-2, -2, 2, 2).toAlignedRect();
}

}  // namespace vzr::gui
