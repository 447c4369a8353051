#pragma once

#include <cairomm/context.h>

namespace tandrel {

// The face of a colour wheel pad: a hue ring faded to grey towards the
// centre, and the position dot at (x, y) (x to the right, y upwards, both
// -1..1 from the centre to the rim).
struct ColorWheelPainter {
  double x = 0;
  double y = 0;

  // Paints into a box of the given width and height; the wheel's radius is
  // half the width.
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) const;
  // True when this painter, replacing previous, must paint again: when an
  // offset differs, a comparison with a value that is not a number counting
  // as a difference.
  bool shouldRepaint(const ColorWheelPainter& previous) const;
};

}  // namespace tandrel
