#pragma once

#include <optional>
#include <vector>

#include "preview/canvas_item_frame.h"

namespace tandrel {

// A rectangle in canvas fractions (0..1) that moves snap to.
struct CanvasSafeZone {
  double left = 0;
  double top = 0;
  double right = 1;
  double bottom = 1;

  bool operator==(const CanvasSafeZone&) const = default;
};

struct AxisSnap {
  double value = 0;
  std::optional<double> guide;  // the guide line snapped to
};

// Snaps a centre coordinate c of an item of half-extent h on an axis of
// length L: to the axis centre, the item's edges to the axis ends, and to the
// safe-zone lines s and e (fractions) when given. Corrections up to 6 px
// qualify; the smallest wins, the earlier candidate on a tie.
AxisSnap snapAxis(double c, double h, double length, std::optional<double> s,
                  std::optional<double> e);

struct GuideSnap {
  CanvasPoint centre;
  std::vector<double> verticalGuides;    // canvas x of the guide snapped to
  std::vector<double> horizontalGuides;  // canvas y
};

// Snaps a proposed centre of a frame on both axes, by the frame's
// axis-aligned bounds.
GuideSnap snapToGuides(const CanvasItemFrame& frame, CanvasPoint centre, CanvasSize canvas,
                       const std::optional<CanvasSafeZone>& safe);

// The angle brought into -180..180 (180 excluded) and snapped to the
// nearest quarter turn within 4 degrees.
double snapRotation(double degrees);

}  // namespace tandrel
