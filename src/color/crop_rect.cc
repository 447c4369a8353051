/*
 * Works out a crop window of a wanted aspect ratio, as fractions of the source frame.
 */
#include "color/crop_rect.h"

#include <algorithm>
#include <cmath>

namespace tandrel {

namespace {
// std::min drops a NaN quotient; the window keeps it instead.
double atMostOne(double value) { return std::isnan(value) ? value : std::min(1.0, value); }
}  // namespace

SourceRect cropRectForAspect(double centreX, double centreY, double sourceAspect,
                             double targetAspect) {
  // One side fills the frame and the other shrinks: 16:9 to 1:1 gives w = 0.5625 and h = 1, so
  // centre 0.5 spans 0.21875 to 0.78125.
  const double w = atMostOne(targetAspect / sourceAspect);
  const double h = atMostOne(sourceAspect / targetAspect);
  const double cx = std::clamp(centreX, 0.0, 1.0);
  const double cy = std::clamp(centreY, 0.0, 1.0);
  const double left = (1 - w) * cx;
  const double top = (1 - h) * cy;
  return {left, top, left + w, top + h};
}

}  // namespace tandrel
