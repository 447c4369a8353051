#include "ai/ui/ai_studio_pictures.h"

#include <gdkmm/pixbufloader.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "ai/ai_service.h"

namespace tandrel {

Glib::RefPtr<Gdk::Pixbuf> decodeCoveringThumbnail(const std::string& path, int width, int height) {
  std::string bytes;
  try {
    bytes = readImageInputFile(path);
  } catch (const std::exception&) {
    return {};
  }
  if (bytes.empty()) return {};
  try {
    auto loader = Gdk::PixbufLoader::create();
    loader->signal_size_prepared().connect([&](int w, int h) {
      if (w <= 0 || h <= 0) return;
      const double scale =
          std::min(1.0, std::max(double(std::max(width, 1)) / w, double(std::max(height, 1)) / h));
      if (scale < 1.0) {
        loader->set_size(std::max(1, static_cast<int>(std::lround(w * scale))),
                         std::max(1, static_cast<int>(std::lround(h * scale))));
      }
    });
    loader->write(reinterpret_cast<const guint8*>(bytes.data()), bytes.size());
    loader->close();
    return loader->get_pixbuf();
  } catch (const Glib::Error&) {
    return {};
  }
}

bool regularFileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace tandrel
