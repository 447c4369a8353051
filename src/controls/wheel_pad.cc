/*
 * Turns pad pixels into unit-circle coordinates: with size 200, (200, 0) gives (1, 1), scaled back
 * to about (0.71, 0.71).
 */
#include "controls/wheel_pad.h"

#include <cmath>

namespace tandrel {

WheelPadPoint wheelPadPoint(double px, double py, double size) {
  const double half = size / 2;
  double x = (px - half) / half;
  double y = -(py - half) / half;
  const double d = std::hypot(x, y);
  if (d > 1) {
    x /= d;
    y /= d;
  }
  return {x, y};
}

}  // namespace tandrel
