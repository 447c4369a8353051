/*
 * Loads picture files as small thumbnails in two stages. Decoding yields a plain C pixbuf and may
 * run on a worker; wrapping it for gtkmm is a separate step for the main thread. The size is
 * chosen while the file is being decoded, through a loader signal, so large pictures are not first
 * built at full size.
 */
#include "ai/ui/ai_studio_pictures.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "ai/ai_service.h"

namespace tandrel {
namespace {

struct CoverSize {
  int width;
  int height;
};

void onThumbnailSizePrepared(GdkPixbufLoader* loader, int w, int h, gpointer data) {
  if (w <= 0 || h <= 0) return;
  const auto* cover = static_cast<const CoverSize*>(data);
  // The larger ratio makes both sides cover the target, and the cap of 1 prevents enlarging. For
  // 4000 × 3000 and a target of 200 × 200, the scale is 200 / 3000, giving 267 × 200.
  const double scale = std::min(
      1.0, std::max(double(std::max(cover->width, 1)) / w, double(std::max(cover->height, 1)) / h));
  if (scale < 1.0) {
    gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(std::lround(w * scale))),
                               std::max(1, static_cast<int>(std::lround(h * scale))));
  }
}

}  // namespace

DecodedThumbnail decodeCoveringThumbnail(const std::string& path, int width, int height) {
  std::string bytes;
  try {
    bytes = readImageInputFile(path);
  } catch (const std::exception&) {
    return {};
  }
  if (bytes.empty()) return {};
  const CoverSize cover{width, height};
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  g_signal_connect(loader, "size-prepared", G_CALLBACK(onThumbnailSizePrepared),
                   const_cast<CoverSize*>(&cover));
  const bool written = gdk_pixbuf_loader_write(
      loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
  // A loader must be closed before it goes, also after an error.
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  // A failure in either step gives null, so a partly decoded picture is not returned.
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  DecodedThumbnail decoded;
  if (pixbuf != nullptr) {
    // The loader owns the pixbuf it hands out, so a reference is taken before the loader is
    // released.
    decoded =
        DecodedThumbnail(GDK_PIXBUF(g_object_ref(pixbuf)), [](GdkPixbuf* p) { g_object_unref(p); });
  }
  g_object_unref(loader);
  return decoded;
}

Glib::RefPtr<Gdk::Pixbuf> thumbnailPixbuf(const DecodedThumbnail& decoded) {
  if (!decoded) return {};
  // The wrapper takes its own reference, leaving the shared pointer's intact.
  return Glib::wrap(decoded.get(), true);
}

bool regularFileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace tandrel
