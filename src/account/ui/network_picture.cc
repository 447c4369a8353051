/*
 * Fetches pictures over HTTP, keeps their encoded bytes in memory and draws them scaled in a
 * widget. The widget's first mapping schedules an idle callback that asks the loader for the
 * address at the allocated size; background work takes the bytes from the cache or the network and
 * decodes them, and the completion callback stores the pixbuf and queues a redraw. Since the cache
 * holds encoded bytes rather than pixbufs, one download can serve boxes of different sizes. The
 * cache's list and map change together under one mutex, and a lifetime token keeps late results
 * away from a destroyed widget.
 */
#include "account/ui/network_picture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdkmm/general.h>
#include <glibmm/main.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "controls/ui/rounded_rect.h"
#include "core/cancel_token.h"
#include "core/container.h"
#include "core/http_client.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/shell_providers.h"
#include "core/url_origin.h"

namespace tandrel {
namespace {

const char* loaderTypeOf(NetworkPictureFormat format) {
  switch (format) {
    case NetworkPictureFormat::png:
      return "png";
    case NetworkPictureFormat::jpeg:
      return "jpeg";
    case NetworkPictureFormat::webp:
      return "webp";
    case NetworkPictureFormat::gif:
      return "gif";
  }
  return "png";
}

// What the loader's size-prepared handler decides.
struct DecodeTarget {
  PictureFit fit;
  // Kept apart from the loader's own result, so a refused picture gives null whatever the loader
  // reports.
  bool refused = false;
};

// Pictures larger than this are refused before their pixels are
// allocated: a few bytes of a crafted header could ask for gigabytes.
constexpr double kMaxSourcePixels = 100e6;

void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* target = static_cast<DecodeTarget*>(data);
  // Multiplied as doubles because the product can overflow int: 65535 × 65535 is about 4.29e9.
  if (width <= 0 || height <= 0 || double(width) * double(height) > kMaxSourcePixels) {
    target->refused = true;
    // A zero size makes every loader give up before allocating.
    gdk_pixbuf_loader_set_size(loader, 0, 0);
    return;
  }
  // A 1600 × 900 picture in a 400 × 400 box has sx 0.25 and sy 0.444: cover takes the larger and
  // decodes 711 × 400, fitting inside takes the smaller and decodes 400 × 225. A box with a zero
  // side asks for no scaling.
  const PictureFit& fit = target->fit;
  double scale = 1;
  if (fit.width > 0 && fit.height > 0) {
    const double sx = double(fit.width) / width;
    const double sy = double(fit.height) / height;
    scale = fit.cover ? std::max(sx, sy) : std::min(sx, sy);
  }
  // The 1.0 forbids enlarging, and the side limit holds even without a box: 10000 × 1000 gets
  // scale 0.4096 and becomes 4096 × 410. A very thin picture could round to zero on its short
  // side, hence the minimum of 1 below.
  scale = std::min({scale, 1.0, double(kNetworkPictureMaxSide) / width,
                    double(kNetworkPictureMaxSide) / height});
  gdk_pixbuf_loader_set_size(loader, std::max(1, int(std::lround(width * scale))),
                             std::max(1, int(std::lround(height * scale))));
}

}  // namespace

std::optional<NetworkPictureFormat> sniffPictureFormat(std::string_view b) {
  if (b.starts_with("\x89PNG\r\n\x1a\n")) return NetworkPictureFormat::png;
  if (b.starts_with("\xFF\xD8\xFF")) return NetworkPictureFormat::jpeg;
  if (b.starts_with("GIF87a") || b.starts_with("GIF89a")) return NetworkPictureFormat::gif;
  // RIFF is a container shared with other kinds of file, so the tag at bytes 8 to 11 decides;
  // bytes 4 to 7 hold a length and are skipped.
  if (b.size() >= 12 && b.starts_with("RIFF") && b.substr(8, 4) == "WEBP") {
    return NetworkPictureFormat::webp;
  }
  return std::nullopt;
}

bool isFetchablePictureUrl(const std::string& url) { return isKeySafeOrigin(url); }

Glib::RefPtr<Gdk::Pixbuf> decodeNetworkPicture(std::string_view bytes, const PictureFit& fit) {
  const auto format = sniffPictureFormat(bytes);
  if (!format) return {};
  // Naming the type limits decoding to the four sniffed formats instead of everything gdk-pixbuf
  // has a module for. It returns null when the module for that type is not installed.
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(loaderTypeOf(*format), nullptr);
  if (!loader) return {};
  DecodeTarget target{fit};
  g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &target);
  bool ok = true;
  constexpr std::size_t kChunk = 64 << 10;
  // Written in pieces so that the loop can stop soon after the size handler refuses, without
  // feeding the rest of the body.
  for (std::size_t at = 0; ok && at < bytes.size() && !target.refused; at += kChunk) {
    const std::size_t n = std::min(kChunk, bytes.size() - at);
    ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data() + at), n,
                                 nullptr);
  }
  // The loader must be closed before its last reference goes, even after a failed write. Closing
  // also reports truncated data, so its result counts as much as that of the writes.
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  Glib::RefPtr<Gdk::Pixbuf> picture;
  if (ok && closed && !target.refused) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
      // The loader owns the pixbuf it hands out; `true` takes a reference of our own, which
      // outlives the unref below.
      picture = Glib::wrap(pixbuf, true);
    }
  }
  g_object_unref(loader);
  if (picture && (picture->get_width() < 1 || picture->get_height() < 1)) return {};
  return picture;
}

NetworkPictureLoader::NetworkPictureLoader(std::shared_ptr<const HttpClient> http,
                                           std::size_t cacheBytes)
    : http_(std::move(http)), cacheBytes_(cacheBytes) {}

std::shared_ptr<const std::string> NetworkPictureLoader::cached(const std::string& url) {
  std::lock_guard lock(mutex_);
  auto found = byUrl_.find(url);
  if (found == byUrl_.end()) return nullptr;
  // Moves the entry to the front as most recently used. A splice keeps list iterators valid, so
  // the one stored in `byUrl_` needs no update.
  order_.splice(order_.begin(), order_, found->second);
  return found->second->second;
}

void NetworkPictureLoader::remember(const std::string& url,
                                    std::shared_ptr<const std::string> bytes) {
  std::lock_guard lock(mutex_);
  // Overlapping loads of one address may both arrive here; keeping the first entry means `held_`
  // counts each address once. A body above the whole limit is not stored, as it would push out
  // everything else.
  if (byUrl_.contains(url) || bytes->size() > cacheBytes_) return;
  order_.emplace_front(url, bytes);
  byUrl_[url] = order_.begin();
  held_ += bytes->size();
  // Drops entries from the least recently used end: with a 48 MiB limit, 45 held and 5 added, at
  // least 2 MiB must go. The new entry fits the limit by itself, so it survives at the front. The
  // map entry is erased first because its key is read from the list node.
  while (held_ > cacheBytes_ && !order_.empty()) {
    held_ -= order_.back().second->size();
    byUrl_.erase(order_.back().first);
    order_.pop_back();
  }
}

std::optional<std::shared_ptr<const std::string>> NetworkPictureLoader::bytesOf(
    const std::string& url) {
  if (!isFetchablePictureUrl(url)) return std::nullopt;
  if (auto bytes = cached(url)) return bytes;
  auto body = std::make_shared<std::string>();
  try {
    // Redirects only from https (to https, as the client enforces).
    http_->stream(
        HttpRequest{.url = url, .followRedirects = url.starts_with("https://")}, CancelToken(),
        [](const HttpResponseHead& head) {
          if (head.status != 200) throw NetworkFailure("picture status");
          // A declared length allows refusal before any body is stored; the chunk handler applies
          // the same limit to what really arrives, as the length may be absent.
          if (head.contentLength && *head.contentLength > int64_t(kNetworkPictureMaxBytes)) {
            throw NetworkFailure("picture too large");
          }
        },
        [&body](std::string_view chunk) {
          if (body->size() + chunk.size() > kNetworkPictureMaxBytes) {
            throw NetworkFailure("picture too large");
          }
          body->append(chunk);
          return true;
        });
  } catch (const std::exception& error) {
    logger("NetworkPicture").fine(std::string("not loaded: ") + error.what());
    return std::nullopt;
  }
  // Checked before caching, so an error page sent with status 200 does not take up room.
  if (!sniffPictureFormat(*body)) return std::nullopt;
  std::shared_ptr<const std::string> bytes = std::move(body);
  remember(url, bytes);
  return bytes;
}

void NetworkPictureLoader::load(const std::string& url, const PictureFit& fit,
                                std::weak_ptr<void> life,
                                std::function<void(Glib::RefPtr<Gdk::Pixbuf>)> done) {
  // A refused address is answered at once, inside this call, so `done` must be ready to run before
  // load() returns.
  if (!isFetchablePictureUrl(url)) {
    done({});
    return;
  }
  runInBackground(
      [this, url, fit]() -> Glib::RefPtr<Gdk::Pixbuf> {
        auto bytes = bytesOf(url);
        if (!bytes) return {};
        return decodeNetworkPicture(**bytes, fit);
      },
      [life = std::move(life), done = std::move(done)](Result<Glib::RefPtr<Gdk::Pixbuf>> result) {
        // Tested before `done` runs, because `done` may hold a plain pointer to the object that
        // `life` stands for.
        if (life.expired()) return;
        done(result.ok() ? std::move(result).value() : Glib::RefPtr<Gdk::Pixbuf>());
      });
}

const Provider<std::shared_ptr<NetworkPictureLoader>> networkPictureLoaderProvider{
    "networkPictureLoaderProvider", [](ProviderRef& ref) {
      return std::make_shared<NetworkPictureLoader>(ref.watch(webClientProvider));
    }};

NetworkPicture::NetworkPicture(std::shared_ptr<NetworkPictureLoader> loader, std::string url,
                               Mode mode, double cornerRadius, std::optional<Rgba> fill,
                               double aspect)
    : loader_(std::move(loader)),
      url_(std::move(url)),
      mode_(mode),
      radius_(cornerRadius),
      fill_(fill),
      aspect_(aspect) {
  get_style_context()->add_class("network-picture");
}

Gtk::SizeRequestMode NetworkPicture::get_request_mode_vfunc() const {
  return mode_ == Mode::fillCover ? Gtk::SIZE_REQUEST_CONSTANT_SIZE
                                  : Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void NetworkPicture::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
}

void NetworkPicture::get_preferred_height_for_width_vfunc(int width, int& minimum,
                                                          int& natural) const {
  minimum = natural = 0;
  // A width of 320 at 16:9 asks for a height of 180, picture or not, so the layout does not jump
  // when the picture arrives.
  if (mode_ == Mode::aspectCover) {
    minimum = natural = int(std::lround(width / aspect_));
  } else if (mode_ == Mode::fitWidth && picture_) {
    // Never wider than the picture's own logical size.
    const double pw = picture_->get_width();
    // The pixbuf is in device pixels and the width in logical ones: 1200 × 900 at scale factor 2
    // is at most 600 wide, giving a height of 450.
    const double shown = std::min(double(width), pw / std::max(1, get_scale_factor()));
    minimum = natural = int(std::lround(picture_->get_height() * shown / pw));
  }
}

void NetworkPicture::on_map() {
  Gtk::DrawingArea::on_map();
  // A widget can be mapped again after being hidden; the load is started for the first mapping
  // only.
  if (started_) return;
  started_ = true;
  // After the first frame: the page shows before any picture is fetched.
  Glib::signal_idle().connect_once([this, alive = std::weak_ptr<char>(alive_)] {
    if (alive.lock()) startLoad();
  });
}

void NetworkPicture::startLoad() {
  // The allocation is multiplied by the scale factor so that the picture is decoded sharp for the
  // screen. The size is read once, here; later resizes scale the same pixbuf in on_draw.
  const int scale = std::max(1, get_scale_factor());
  PictureFit fit;
  if (mode_ == Mode::fitWidth) {
    fit = {std::max(1, get_allocated_width()) * scale, kNetworkPictureMaxSide, false};
  } else {
    fit = {std::max(1, get_allocated_width()) * scale, std::max(1, get_allocated_height()) * scale,
           true};
  }
  loader_->load(url_, fit, alive_, [this](Glib::RefPtr<Gdk::Pixbuf> picture) {
    failed_ = !picture;
    picture_ = std::move(picture);
    // In this mode the requested height depends on the picture, so a redraw alone would leave the
    // widget at zero height.
    if (mode_ == Mode::fitWidth) queue_resize();
    queue_draw();
    if (onLoaded_) onLoaded_(!failed_);
  });
}

bool NetworkPicture::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double width = get_allocated_width();
  double height = get_allocated_height();
  if (width <= 0 || height <= 0) return false;
  cr->save();
  roundedRectPath(cr, 0, 0, width, height, radius_);
  cr->clip();
  if (fill_) {
    cr->set_source_rgba(fill_->r, fill_->g, fill_->b, fill_->a);
    cr->paint();
  }
  if (picture_) {
    const double pw = picture_->get_width();
    const double ph = picture_->get_height();
    // The smaller ratio shows the whole picture; the larger fills the box, and the translation,
    // negative on the overflowing axis, centres it so that the clip trims both sides equally.
    const double scale = mode_ == Mode::fitWidth ? std::min(width / pw, height / ph)
                                                 : std::max(width / pw, height / ph);
    cr->translate((width - pw * scale) / 2, (height - ph * scale) / 2);
    cr->scale(scale, scale);
    Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
    cr->paint();
  }
  cr->restore();
  return true;
}

}  // namespace tandrel
