#include "gui/notice_placement.h"

#include <algorithm>
#include <tuple>

namespace vzr::gui {
namespace {

constexpr int kGap = 8;  // between the notice and what it stands beside

long long overlap(const QRect& a, const QRect& b) {
  const QRect both = a.intersected(b);
  return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

}  // namespace

QPoint noticePosition(const QRect& screen, const QRect& window, const QSize& size,
                      const std::vector<QRect>& keepClear) {
  const int w = size.width();
  const int h = size.height();
  // Beside the window first; then lined up with the edges of the window, of
  // the screen and of every area to keep clear, which is where a free place
  // next to those areas begins.
  std::vector<QPoint> candidates{
      {window.right() + 1 + kGap, window.top()},
      {window.left() - kGap - w, window.top()},
      {window.left(), window.bottom() + 1 + kGap},
      {window.left(), window.top() - kGap - h},
  };
  std::vector<int> xs{window.left(), window.right() + 1 - w, screen.left(), screen.right() + 1 - w};
  std::vector<int> ys{window.top(), window.bottom() + 1 - h, screen.top(), screen.bottom() + 1 - h};
  for (const QRect& k : keepClear) {
    xs.push_back(k.left() - kGap - w);
    xs.push_back(k.right() + 1 + kGap);
    ys.push_back(k.top() - kGap - h);
    ys.push_back(k.bottom() + 1 + kGap);
  }
  for (const int y : ys)
    for (const int x : xs) candidates.emplace_back(x, y);

  QPoint best;
  std::tuple<long long, long long> bestCost{-1, -1};
  for (QPoint p : candidates) {
    // Onto the screen; a notice larger than the screen starts at its corner.
    p.setX(std::max(screen.left(), std::min(p.x(), screen.right() + 1 - w)));
    p.setY(std::max(screen.top(), std::min(p.y(), screen.bottom() + 1 - h)));
    const QRect at(p, size);
    long long hidden = 0;
    for (const QRect& k : keepClear) hidden += overlap(at, k);
    const std::tuple<long long, long long> cost{hidden, overlap(at, window)};
    // The first of equal places wins: beside the window before over it.
    if (std::get<0>(bestCost) < 0 || cost < bestCost) {
      best = p;
      bestCost = cost;
    }
  }
  return best;
}

}  // namespace vzr::gui
