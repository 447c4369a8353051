#pragma once

#include <gdkmm/pixbuf.h>

#include <cstddef>
#include <string>

namespace tandrel {

class HttpClient;

inline constexpr int kLinkThumbnailWidth = 176;
inline constexpr int kLinkThumbnailHeight = 99;
// The largest image body accepted for a thumbnail.
inline constexpr size_t kLinkThumbnailMaxBytes = size_t{2} << 20;

// The image behind a remote site's thumbnail address, scaled to cover
// kLinkThumbnailWidth × kLinkThumbnailHeight and cut to it. Only http and
// https addresses (isWebLink) are fetched, through the client and its
// time-outs, and at most kLinkThumbnailMaxBytes are read. Throws on any
// failure. Blocks (worker thread).
Glib::RefPtr<Gdk::Pixbuf> fetchLinkThumbnail(const HttpClient& client, const std::string& url);

}  // namespace tandrel
