#pragma once

#include <cairomm/pattern.h>
#include <gdkmm/rgba.h>

#include <vector>

namespace tandrel {

// A sweep (conic) gradient around (cx, cy) out to radius, built as a Cairo
// mesh pattern of one pie patch per pair of neighbouring colours: the colours
// are evenly spaced from angle 0 (the positive x axis) clockwise on screen
// to 2π, so a closed ring repeats its first colour last (13 colours give 12
// patches). Paint it into a circle of at most that radius.
Cairo::RefPtr<Cairo::Pattern> sweepGradient(double cx, double cy, double radius,
                                            const std::vector<Gdk::RGBA>& colors);

}  // namespace tandrel
