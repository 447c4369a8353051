/*
 * Turns a scroll event into steps per axis and scales them to pixels: a smooth delta_y of 0.5
 * gives dy 25.
 */
#include "controls/ui/scroll_delta.h"

namespace tandrel {

namespace {

constexpr double kPixelsPerScrollUnit = 50;

}  // namespace

ScrollDelta scrollDeltaPixels(const GdkEventScroll& event) {
  ScrollDelta d;
  switch (event.direction) {
    case GDK_SCROLL_UP:
      d.dy = -1;
      break;
    case GDK_SCROLL_DOWN:
      d.dy = 1;
      break;
    case GDK_SCROLL_LEFT:
      d.dx = -1;
      break;
    case GDK_SCROLL_RIGHT:
      d.dx = 1;
      break;
    // Deltas are read only here; the other directions count as one whole step.
    case GDK_SCROLL_SMOOTH:
      d.dx = event.delta_x;
      d.dy = event.delta_y;
      break;
  }
  return {d.dx * kPixelsPerScrollUnit, d.dy * kPixelsPerScrollUnit};
}

}  // namespace tandrel
