#include "color/qualifier_matte.h"

#include <algorithm>
#include <cmath>

#include "color/color_math.h"
#include "color/node_mask.h"

namespace tandrel {

namespace {

// 1 inside lo..hi, falling linearly to 0 over `edge` outside it; a hard
// window when edge is 0 or less.
double window(double v, double lo, double hi, double edge) {
  if (edge <= 0) return lo <= v && v <= hi ? 1 : 0;
  return std::min(std::clamp((v - lo) / edge + 1, 0.0, 1.0),
                  std::clamp((hi - v) / edge + 1, 0.0, 1.0));
}

}  // namespace

double qualifierMatte(const ColorQualifier& q, const Rgb& c) {
  const Hsl hsl = rgbToHsl(c);
  double distance = positiveMod(std::abs(hsl.h - q.hue), 360);
  if (distance > 180) distance = 360 - distance;
  const double hueFactor =
      q.hueWidth >= 360 ? 1 : window(-distance, -q.hueWidth / 2, 0, q.softness * 180);
  const double satFactor = window(hsl.s, q.satLow, q.satHigh, q.softness);
  const double lumFactor = window(luma(c), q.lumLow, q.lumHigh, q.softness);
  const double m = hueFactor * satFactor * lumFactor;
  return q.inverted ? 1 - m : m;
}

}  // namespace tandrel
