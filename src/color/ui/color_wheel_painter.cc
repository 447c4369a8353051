/*
 * Paints the wheel in three layers: a disc of hues, a grey that is opaque at the centre and clear
 * at the rim, and the dot on top. The hues are computed once and shared by all painters. The dot's
 * offsets are scaled by the radius and are not limited here.
 */
#include "color/ui/color_wheel_painter.h"

#include <cmath>
#include <vector>

#include "color/ui/sweep_gradient.h"

namespace tandrel {
namespace {

// Expects a hue that is not negative. For (240, 0.6, 0.5): c = 0.6, h = 4, x = 0 and m = 0.2,
// which gives (0.2, 0.2, 0.8).
Gdk::RGBA hslColor(double hueDegrees, double saturation, double lightness) {
  const double c = (1 - std::abs(2 * lightness - 1)) * saturation;
  const double h = std::fmod(hueDegrees, 360.0) / 60;
  const double x = c * (1 - std::abs(std::fmod(h, 2.0) - 1));
  double r = 0;
  double g = 0;
  double b = 0;
  if (h < 1) {
    r = c, g = x;
  } else if (h < 2) {
    r = x, g = c;
  } else if (h < 3) {
    g = c, b = x;
  } else if (h < 4) {
    g = x, b = c;
  } else if (h < 5) {
    r = x, b = c;
  } else {
    r = c, b = x;
  }
  const double m = lightness - c / 2;
  Gdk::RGBA color;
  color.set_rgba(r + m, g + m, b + m, 1);
  return color;
}

const std::vector<Gdk::RGBA>& wheelHues() {
  static const std::vector<Gdk::RGBA> hues = [] {
    std::vector<Gdk::RGBA> list;
    // Thirteen entries, because the first and last are both hue 240 and so the sweep closes
    // without a seam.
    for (int i = 0; i <= 12; ++i) list.push_back(hslColor((240 + 30 * i) % 360, 0.6, 0.5));
    return list;
  }();
  return hues;
}

}  // namespace

void ColorWheelPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, double width,
                              double height) const {
  const double radius = width / 2;
  const double cx = width / 2;
  const double cy = height / 2;
  cr->save();
  cr->arc(cx, cy, radius, 0, 2 * M_PI);
  cr->set_source(sweepGradient(cx, cy, radius, wheelHues()));
  // Keeps the circle as the path, so the grey fade below fills the same disc.
  cr->fill_preserve();
  auto fade = Cairo::RadialGradient::create(cx, cy, 0, cx, cy, radius);
  fade->add_color_stop_rgba(0, 0x42 / 255.0, 0x42 / 255.0, 0x42 / 255.0, 1);
  fade->add_color_stop_rgba(1, 0x42 / 255.0, 0x42 / 255.0, 0x42 / 255.0, 0);
  cr->set_source(fade);
  cr->fill();
  const double dotX = cx + x * radius;
  // Cairo's y grows downwards, hence the minus: in an 84 px square, (0.5, 0.5) lands at (63, 21).
  const double dotY = cy - y * radius;
  cr->arc(dotX, dotY, 6, 0, 2 * M_PI);
  cr->set_source_rgb(1, 1, 1);
  cr->fill_preserve();
  cr->set_source_rgb(0, 0, 0);
  cr->set_line_width(1);
  cr->stroke();
  cr->restore();
}

bool ColorWheelPainter::shouldRepaint(const ColorWheelPainter& previous) const {
  // != is true whenever either side is NaN.
  return x != previous.x || y != previous.y;
}

}  // namespace tandrel
