#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "controls/brand_colors.h"
#include "core/provider.h"

namespace tandrel {

class HttpClient;

inline constexpr std::size_t kNetworkPictureMaxBytes = std::size_t{8} << 20;
inline constexpr int kNetworkPictureMaxSide = 4096;

// The picture formats a feed may send, told by their first bytes.
enum class NetworkPictureFormat { png, jpeg, webp, gif };
std::optional<NetworkPictureFormat> sniffPictureFormat(std::string_view bytes);

// Only https addresses are fetched (plain http only on 127.0.0.1): a feed
// item cannot make the program read local files or reach the local
// network.
bool isFetchablePictureUrl(const std::string& url);

// How a picture is fitted to the box it is shown in (device pixels).
struct PictureFit {
  int width = 0;
  int height = 0;
  // Scaled to cover the box (else to fit inside it).
  bool cover = false;
};

// Decodes picture bytes at the size they are shown (never larger than the
// picture, at most kNetworkPictureMaxSide a side); null for anything but a
// readable PNG, JPEG, WebP or GIF (its first frame). Any thread.
Glib::RefPtr<Gdk::Pixbuf> decodeNetworkPicture(std::string_view bytes, const PictureFit& fit);

// The one loader of pictures from the web (news cards, pictures in bodies,
// banners): through the shared HTTP client and its time-outs, at most
// kNetworkPictureMaxBytes read (the transfer stops beyond), bytes kept by
// address with a least-recently-used limit on their total size, decoding on
// the worker pool. Failures are silent: the view keeps its fallback.
// load() and its callbacks are main-thread; the cache is guarded by mutex_.
class NetworkPictureLoader {
 public:
  explicit NetworkPictureLoader(std::shared_ptr<const HttpClient> http,
                                std::size_t cacheBytes = std::size_t{48} << 20);

  // `done` gets the picture, or null; it is not called once `life` is gone.
  void load(const std::string& url, const PictureFit& fit, std::weak_ptr<void> life,
            std::function<void(Glib::RefPtr<Gdk::Pixbuf>)> done);

  // The bytes of the address, fetched once; none on any failure. Blocking.
  std::optional<std::shared_ptr<const std::string>> bytesOf(const std::string& url);

 private:
  std::shared_ptr<const std::string> cached(const std::string& url);
  void remember(const std::string& url, std::shared_ptr<const std::string> bytes);

  std::shared_ptr<const HttpClient> http_;
  std::size_t cacheBytes_;
  std::mutex mutex_;
  // Most recently used first.
  std::list<std::pair<std::string, std::shared_ptr<const std::string>>> order_;
  std::map<std::string, decltype(order_)::iterator> byUrl_;
  std::size_t held_ = 0;
};

extern const Provider<std::shared_ptr<NetworkPictureLoader>> networkPictureLoaderProvider;

// A picture from the web in a box: the fill colour (when given) until the
// picture arrives and when it fails, the picture covering the box or fitted
// to the width, with rounded corners. It fetches once it is mapped, after
// its first frame. Modes: a box of a fixed aspect ratio (cover), a box the
// parent sizes (cover), or a picture as wide as the allocation and as tall
// as its own proportions (nothing at all until it arrived).
class NetworkPicture : public Gtk::DrawingArea {
 public:
  enum class Mode { aspectCover, fillCover, fitWidth };

  NetworkPicture(std::shared_ptr<NetworkPictureLoader> loader, std::string url, Mode mode,
                 double cornerRadius = 0, std::optional<Rgba> fill = std::nullopt,
                 double aspect = 16.0 / 9.0);

  bool hasPicture() const { return bool(picture_); }
  bool failed() const { return failed_; }
  // Called once the load ended (with or without a picture).
  void setOnLoaded(std::function<void(bool)> onLoaded) { onLoaded_ = std::move(onLoaded); }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_map() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void startLoad();

  std::shared_ptr<NetworkPictureLoader> loader_;
  std::string url_;
  Mode mode_;
  double radius_;
  std::optional<Rgba> fill_;
  double aspect_;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  bool started_ = false;
  bool failed_ = false;
  std::function<void(bool)> onLoaded_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace tandrel
