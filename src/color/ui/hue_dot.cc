/*
 * Fills a disc of radius 6 at the centre of the widget, in a colour worked out once at
 * construction and kept in rgb_.
 */
#include "color/ui/hue_dot.h"

#include <numbers>

#include "color/color_math.h"

namespace tandrel {

HueDot::HueDot(HueRange range) : rgb_(hslToRgb({centreHueOf(range), 0.8, 0.5})) {
  set_size_request(12, 12);
  set_valign(Gtk::ALIGN_CENTER);
}

bool HueDot::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->arc(get_allocated_width() / 2.0, get_allocated_height() / 2.0, 6, 0, 2 * std::numbers::pi);
  cr->set_source_rgb(rgb_.r, rgb_.g, rgb_.b);
  cr->fill();
  return true;
}

}  // namespace tandrel
