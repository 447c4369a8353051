/*
 * Limits how wide a single child can get while the bin itself accepts whatever width its parent
 * gives. The size requests report the child's needs under that limit, and on_size_allocate then
 * places the child in the middle.
 */
#include "controls/ui/max_width_bin.h"

#include <algorithm>

namespace tandrel {

void MaxWidthBin::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  if (const Gtk::Widget* child = get_child()) child->get_preferred_width(minimum, natural);
  natural = std::min(std::max(natural, minimum), maxWidth_);
}

void MaxWidthBin::get_preferred_height_for_width_vfunc(int width, int& minimum,
                                                       int& natural) const {
  minimum = natural = 0;
  if (const Gtk::Widget* child = get_child()) {
    // Asked at the width the child will really get; a wider figure would give wrapped text too
    // little height.
    child->get_preferred_height_for_width(std::min(width, maxWidth_), minimum, natural);
  }
}

void MaxWidthBin::get_preferred_height_vfunc(int& minimum, int& natural) const {
  get_preferred_height_for_width_vfunc(maxWidth_, minimum, natural);
}

Gtk::SizeRequestMode MaxWidthBin::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void MaxWidthBin::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  Gtk::Widget* child = get_child();
  if (!child || !child->get_visible()) return;
  Gtk::Allocation inner = allocation;
  const int width = std::min(allocation.get_width(), maxWidth_);
  // With 1000 px at x = 20 and a limit of 600, the child starts at 20 + 200 = 220.
  inner.set_x(allocation.get_x() + (allocation.get_width() - width) / 2);
  inner.set_width(width);
  child->size_allocate(inner);
}

}  // namespace tandrel
