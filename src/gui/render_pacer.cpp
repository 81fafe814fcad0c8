/*
 * A token budget decides when the view is drawn: a request with a whole token in hand draws at
 * once, any other starts a single-shot timer for the moment that token is due. Requests arriving
 * while the timer runs are covered by its one drawing.
 */
#include "gui/render_pacer.h"

#include <algorithm>
#include <cmath>

namespace vzr::gui {

RenderPacer::RenderPacer(std::function<bool()> render, double maxPerSecond, int burst,
                         std::function<qint64()> clockMs)
    : render_(std::move(render)),
      perMs_(maxPerSecond / 1000.0),
      burst_(std::max(1, burst)),
      tokens_(burst_),
      clockMs_(std::move(clockMs)) {
  if (!clockMs_) {
    QElapsedTimer steady;
    steady.start();
    clockMs_ = [steady] { return steady.elapsed(); };
  }
  lastRefill_ = clockMs_();
  pending_.setSingleShot(true);
  pending_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&pending_, &QTimer::timeout, [this] { renderNow(); });
}

void RenderPacer::refill() {
  const qint64 now = clockMs_();
  tokens_ = std::min(burst_, tokens_ + static_cast<double>(now - lastRefill_) * perMs_);
  lastRefill_ = now;
}

void RenderPacer::request() {
  if (pending_.isActive()) return;
  refill();
  if (tokens_ >= 1.0) {
    renderNow();
  } else {
    // With 0.25 tokens left at 25 a second (0.025 per ms) the wait is 0.75 / 0.025 = 30 ms.
    pending_.start(static_cast<int>(std::ceil((1.0 - tokens_) / perMs_)));
  }
}

void RenderPacer::renderNow() {
  if (!render_ || !render_()) return;
  refill();
  tokens_ = std::max(0.0, tokens_ - 1.0);
}

double RenderPacer::rateFor(double hz) {
  // The negated comparison also catches NaN.
  if (!(hz > 0.0)) hz = 60.0;
  return std::min(hz, 25.0);
}

}  // namespace vzr::gui
