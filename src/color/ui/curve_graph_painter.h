#pragma once

#include <cairomm/context.h>

#include <cstdint>

#include "color/color_values.h"

namespace tandrel {

// The points with the curve's ends made explicit: (0, 0) first when the list
// is empty or starts above 0, (1, 1) last when it ends below 1.
CurvePoints curveKnots(const CurvePoints& points);

// A tone curve's graph: dark square, grid, diagonal, the curve and its knots.
struct CurveGraphPainter {
  CurvePoints knots;
  std::uint32_t argb = 0xFFFFFFFF;

  // Paints into the square of side `side` at the origin.
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double side) const;
  // An equal copy of the knots does not repaint; other knots or colour do.
  bool shouldRepaint(const CurveGraphPainter& previous) const {
    return argb != previous.argb || !(knots == previous.knots);
  }
};

}  // namespace tandrel
