/*
 * Encodes a colour to luma and colour differences with the BT.709 weights, then decodes those with
 * the BT.601 ones.
 */
#include "color/drawn_colour.h"

#include <algorithm>
#include <cmath>

namespace tandrel {

int64_t bt709ShownThroughBt601(int64_t argb) {
  const double r = static_cast<double>(argb >> 16 & 0xFF) / 255;
  const double g = static_cast<double>(argb >> 8 & 0xFF) / 255;
  const double b = static_cast<double>(argb & 0xFF) / 255;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double pb = (b - y) / 1.8556;
  const double pr = (r - y) / 1.5748;
  // The swapped matrices can leave 0..1: pure red gives green -0.105. Without the clamp such a
  // value would spill into the neighbouring bytes.
  const auto byte = [](double v) {
    return static_cast<int64_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
  };
  return (argb & 0xFF000000LL) | byte(y + 1.402 * pr) << 16 |
         byte(y - 0.344136 * pb - 0.714136 * pr) << 8 | byte(y + 1.772 * pb);
}

}  // namespace tandrel
