#pragma once

#include <gdk/gdk.h>

namespace tandrel {

// A scroll event's movement in pixels: one wheel step (one scroll unit of
// the toolkit) is 50 pixels; smooth deltas scale the same.
struct ScrollDelta {
  double dx = 0;
  double dy = 0;
};
ScrollDelta scrollDeltaPixels(const GdkEventScroll& event);

}  // namespace tandrel
