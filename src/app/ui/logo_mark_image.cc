/*
 * Loads the logo mark, scales it to a requested height and keeps the result per size, so a
 * repeated size costs a map lookup. A failed load is not kept, and the next call tries again.
 */
#include "app/ui/logo_mark_image.h"

#include <gtkmm.h>

#include <cmath>
#include <map>

#include "core/asset_paths.h"
#include "core/logging.h"

namespace tandrel {

Glib::RefPtr<Gdk::Pixbuf> logoMarkPixbuf(int size) {
  // Decoding the 512 px file takes milliseconds; pages ask for the same few
  // sizes again and again. Main thread only.
  static std::map<int, Glib::RefPtr<Gdk::Pixbuf>> scaled;
  if (auto kept = scaled.find(size); kept != scaled.end()) return kept->second;
  const auto file = assetPath("brand/logo_mark.png");
  try {
    auto original = Gdk::Pixbuf::create_from_file(file.string());
    // The width follows the file's proportions: a 1024 by 512 source at size 44 gives 88. The
    // lower bound of 1 keeps a very narrow source from rounding to zero width.
    const int width =
        std::max(1, static_cast<int>(std::lround(double(size) * original->get_width() /
                                                 std::max(1, original->get_height()))));
    auto pixbuf = original->scale_simple(width, size, Gdk::INTERP_BILINEAR);
    scaled.emplace(size, pixbuf);
    return pixbuf;
  } catch (const Glib::Error& error) {
    logger("Brand").warning("logo mark not loaded from " + file.string() + ": " +
                            std::string(error.what()));
  }
  return {};
}

// The square size request stands until a pixbuf supplies the real width.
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
