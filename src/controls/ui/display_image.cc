/*
 * Hands out image surfaces for a widget's display and recycles returned ones through a small
 * process-wide queue. displayImage removes a matching spare from the queue or creates a surface;
 * giveBackDisplayImage appends one and drops the oldest beyond the limit.
 */
#include "controls/ui/display_image.h"

#include <gdkmm/display.h>
#include <gdkmm/window.h>

#include <algorithm>
#include <deque>

namespace tandrel {

namespace {

// Spare images kept at most: each holds a pane's worth of pixels.
constexpr std::size_t kMaxSpares = 4;

struct Spare {
  Glib::RefPtr<Gdk::Display> display;
  Cairo::RefPtr<Cairo::ImageSurface> image;
  int scale = 1;
};

std::deque<Spare>& spares() {
  // Never destroyed: at exit the display's connection may be gone before
  // the images that use it.
  static auto* kept = new std::deque<Spare>;
  return *kept;
}

// Reads the horizontal factor alone, since displayImage gives both axes the same scale.
int scaleOf(const Cairo::RefPtr<Cairo::ImageSurface>& image) {
  double x = 1;
  double y = 1;
  cairo_surface_get_device_scale(image->cobj(), &x, &y);
  return static_cast<int>(x);
}

}  // namespace

Cairo::RefPtr<Cairo::ImageSurface> displayImage(Gtk::Widget& widget, int width, int height,
                                                int scale) {
  auto window = widget.get_window();
  if (!window) {
    auto image = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width * scale, height * scale);
    cairo_surface_set_device_scale(image->cobj(), scale, scale);
    return image;
  }
  auto display = window->get_display();
  auto& kept = spares();
  // Surface sizes are in device pixels: 300x200 at scale 2 matches a 600x400 surface. The scale is
  // compared too, because 600x400 at scale 1 has the same pixels but another logical size.
  const auto found = std::find_if(kept.begin(), kept.end(), [&](const Spare& spare) {
    return spare.display == display && spare.scale == scale &&
           spare.image->get_width() == width * scale && spare.image->get_height() == height * scale;
  });
  if (found != kept.end()) {
    auto image = found->image;
    // Taken out of the queue, so that no two callers paint into the same image.
    kept.erase(found);
    return image;
  }
  // GDK takes the size in device pixels, whatever the scale.
  return Cairo::RefPtr<Cairo::ImageSurface>(new Cairo::ImageSurface(
      gdk_window_create_similar_image_surface(window->gobj(), CAIRO_FORMAT_RGB24, width * scale,
                                              height * scale, scale),
      true));
}

void giveBackDisplayImage(Gtk::Widget& widget, Cairo::RefPtr<Cairo::ImageSurface> image) {
  auto window = widget.get_window();
  if (!window || !image || image->get_status() != CAIRO_STATUS_SUCCESS) return;
  auto& kept = spares();
  kept.push_back({window->get_display(), std::move(image), 0});
  // Read from the stored entry, as the parameter has been moved from by now.
  kept.back().scale = scaleOf(kept.back().image);
  while (kept.size() > kMaxSpares) kept.pop_front();
}

}  // namespace tandrel
