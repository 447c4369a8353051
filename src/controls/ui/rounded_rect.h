#pragma once

#include <cairomm/context.h>

namespace tandrel {

// Adds a closed rounded rectangle to the current path; the radius is clamped
// to half the shorter side.
void roundedRectPath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double width,
                     double height, double radius);

}  // namespace tandrel
