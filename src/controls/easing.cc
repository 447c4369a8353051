#include "controls/easing.h"

#include <algorithm>
#include <cmath>

namespace tandrel {
namespace {

double bezier(double a, double b, double m) {
  return 3 * a * (1 - m) * (1 - m) * m + 3 * b * (1 - m) * m * m + m * m * m;
}

}  // namespace

double CubicCurve::transform(double t) const {
  t = std::clamp(t, 0.0, 1.0);
  if (t == 0 || t == 1) return t;
  // x(m) rises monotonically for control x values in 0..1: bisect for the
  // parameter whose x is t, then read y there.
  double low = 0;
  double high = 1;
  double m = t;
  for (int i = 0; i < 60; ++i) {
    m = (low + high) / 2;
    const double x = bezier(x1, x2, m);
    if (std::abs(x - t) < 1e-7) break;
    (x < t ? low : high) = m;
  }
  return bezier(y1, y2, m);
}

}  // namespace tandrel
