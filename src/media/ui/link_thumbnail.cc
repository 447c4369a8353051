/*
 * Downloads an image into memory, decodes it and returns a thumbnail of fixed size. The response
 * is judged while it streams in: the head callback rejects a status other than 200, and the chunk
 * callback stops a body that grows too large. The collected bytes are then decoded, scaled and
 * cropped around the centre.
 */
#include "media/ui/link_thumbnail.h"

#include <gdkmm/pixbufloader.h>

#include <algorithm>
#include <cmath>

#include "core/app_failure.h"
#include "core/cancel_token.h"
#include "core/http_client.h"
#include "media/link_text.h"

namespace tandrel {

Glib::RefPtr<Gdk::Pixbuf> fetchLinkThumbnail(const HttpClient& client, const std::string& url) {
  if (!isWebLink(url)) throw ValidationFailure("thumbnail address is not a web link");
  std::string bytes;
  client.stream(
      HttpRequest{.url = url}, CancelToken(),
      [](const HttpResponseHead& head) {
        if (head.status != 200) throw NetworkFailure("thumbnail status");
      },
      [&bytes](std::string_view chunk) {
        // Checked before appending, so the buffer never exceeds 2097152 bytes; a body of exactly
        // that size still passes.
        if (bytes.size() + chunk.size() > kLinkThumbnailMaxBytes) {
          throw NetworkFailure("thumbnail too large");
        }
        bytes.append(chunk);
        return true;
      });
  auto loader = Gdk::PixbufLoader::create();
  loader->write(reinterpret_cast<const guint8*>(bytes.data()), bytes.size());
  loader->close();
  auto image = loader->get_pixbuf();
  if (!image || image->get_width() < 1 || image->get_height() < 1) {
    throw NetworkFailure("thumbnail unreadable");
  }
  // The larger ratio makes both sides cover the target. For 480 × 360 the ratios are about 0.367
  // and 0.275, which gives 176 × 132; the crop then drops 16 rows above and 17 below.
  const double scale = std::max(static_cast<double>(kLinkThumbnailWidth) / image->get_width(),
                                static_cast<double>(kLinkThumbnailHeight) / image->get_height());
  const int width =
      std::max(kLinkThumbnailWidth, static_cast<int>(std::lround(image->get_width() * scale)));
  const int height =
      std::max(kLinkThumbnailHeight, static_cast<int>(std::lround(image->get_height() * scale)));
  auto scaled = image->scale_simple(width, height, Gdk::INTERP_BILINEAR);
  // A subpixbuf shares the pixels of its source, so the copy lets the larger scaled image be
  // freed.
  return Gdk::Pixbuf::create_subpixbuf(scaled, (width - kLinkThumbnailWidth) / 2,
                                       (height - kLinkThumbnailHeight) / 2, kLinkThumbnailWidth,
                                       kLinkThumbnailHeight)
      ->copy();
}

}  // namespace tandrel
