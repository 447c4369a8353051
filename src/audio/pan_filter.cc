/*
 * Builds a stereo pan filter that lowers just the channel opposite the pan: 0.25 gives gains 0.750
 * and 1.000, and near-centre values give none.
 */
#include "audio/pan_filter.h"

#include <algorithm>
#include <cmath>

#include "audio/filter_numbers.h"

namespace tandrel {

std::optional<std::string> panFilter(double pan) {
  if (pan == 0 || std::fabs(pan) < 0.001) return std::nullopt;
  const double p = std::clamp(pan, -1.0, 1.0);
  const double left = p > 0 ? 1 - p : 1.0;
  const double right = p < 0 ? 1 + p : 1.0;
  return "pan=stereo|c0=" + formatFixed(left, 3) + "*c0|c1=" + formatFixed(right, 3) + "*c1";
}

}  // namespace tandrel
