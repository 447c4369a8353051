#include "app/ui/logo_mark_image.h"

#include <gtkmm.h>

#include <cmath>

#include "core/asset_paths.h"
#include "core/logging.h"

namespace tandrel {

Glib::RefPtr<Gdk::Pixbuf> logoMarkPixbuf(int size) {
  const auto file = assetPath("brand/logo_mark.png");
  try {
    auto original = Gdk::Pixbuf::create_from_file(file.string());
    const int width =
        std::max(1, static_cast<int>(std::lround(double(size) * original->get_width() /
                                                 std::max(1, original->get_height()))));
    return original->scale_simple(width, size, Gdk::INTERP_BILINEAR);
  } catch (const Glib::Error& error) {
    logger("Brand").warning("logo mark not loaded from " + file.string() + ": " +
                            std::string(error.what()));
  }
  return {};
}

Gtk::Image* logoMarkImage(int size) {
  auto* image = new Gtk::Image();
  image->set_size_request(size, size);
  if (auto pixbuf = logoMarkPixbuf(size)) {
    image->set(pixbuf);
    image->set_size_request(pixbuf->get_width(), size);
  }
  return image;
}

}  // namespace tandrel
