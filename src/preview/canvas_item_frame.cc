/*
 * Converts between canvas pixels and the axes of a turned box. Corners and bounds go outwards
 * through toCanvas, while the hit test goes inwards through toLocal, where the box is upright and
 * comparing with half its size is enough.
 */
#include "preview/canvas_item_frame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tandrel {
namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

}  // namespace

CanvasPoint CanvasItemFrame::toCanvas(CanvasPoint q) const {
  const double c = std::cos(radians(rotation));
  const double s = std::sin(radians(rotation));
  // As y grows downwards, a positive angle turns clockwise: at 90 degrees the point (10, 0) lands
  // 10 px below the centre.
  return {centre.x + q.x * c - q.y * s, centre.y + q.x * s + q.y * c};
}

CanvasPoint CanvasItemFrame::toLocal(CanvasPoint p) const {
  const double c = std::cos(radians(rotation));
  const double s = std::sin(radians(rotation));
  const double dx = p.x - centre.x;
  const double dy = p.y - centre.y;
  return {dx * c + dy * s, -dx * s + dy * c};
}

bool CanvasItemFrame::contains(CanvasPoint p, double slack) const {
  const CanvasPoint l = toLocal(p);
  return std::abs(l.x) <= size.width / 2 + slack && std::abs(l.y) <= size.height / 2 + slack;
}

std::array<CanvasPoint, 4> CanvasItemFrame::corners() const {
  const double w = size.width / 2;
  const double h = size.height / 2;
  return {toCanvas({-w, -h}), toCanvas({w, -h}), toCanvas({w, h}), toCanvas({-w, h})};
}

CanvasRect CanvasItemFrame::bounds() const {
  // A 100×50 box turned by 90 degrees gives bounds of about 50×100.
  const auto points = corners();
  double left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
  for (const CanvasPoint& p : points) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  return {left, top, right - left, bottom - top};
}

}  // namespace tandrel
