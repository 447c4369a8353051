#pragma once

#include <gtkmm/drawingarea.h>

#include "color/color_enums.h"
#include "color/rgb.h"

namespace tandrel {

// The 12 px dot of a hue range's chip: the range's centre hue at saturation
// 0.8 and lightness 0.5.
class HueDot : public Gtk::DrawingArea {
 public:
  explicit HueDot(HueRange range);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Rgb rgb_;
};

}  // namespace tandrel
