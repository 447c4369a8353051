#pragma once

#include <gtkmm/box.h>

namespace tandrel {

// The logo mark scaled to `size` pixels high, followed, with the wordmark,
// by a gap of 0.3 × size and the product name in two runs (white, then the
// accent) at 0.62 × size pixels, weight 800.
class BrandLogo : public Gtk::Box {
 public:
  explicit BrandLogo(int size, bool showWordmark = true);
};

// The logo mark inset by 7 pixels in a 50 × 50 tile of the tile base colour
// with a faint white border and an accent glow.
class BrandTile : public Gtk::Box {
 public:
  BrandTile();
};

}  // namespace tandrel
