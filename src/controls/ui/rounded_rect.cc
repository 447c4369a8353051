/*
 * Builds the outline from four quarter arcs, clockwise from the top right; cairo joins them with
 * the straight sides.
 */
#include "controls/ui/rounded_rect.h"

#include <algorithm>
#include <numbers>

namespace tandrel {

void roundedRectPath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width,
                     double height, double radius) {
  const double r = std::max(0.0, std::min({radius, width / 2, height / 2}));
  constexpr double kQuarter = std::numbers::pi / 2;
  // Keeps the first arc from being joined by a line to an earlier current point.
  cr->begin_new_sub_path();
  cr->arc(x + width - r, y + r, r, -kQuarter, 0);
  cr->arc(x + width - r, y + height - r, r, 0, kQuarter);
  cr->arc(x + r, y + height - r, r, kQuarter, 2 * kQuarter);
  cr->arc(x + r, y + r, r, 2 * kQuarter, 3 * kQuarter);
  cr->close_path();
}

}  // namespace tandrel
