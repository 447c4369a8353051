#pragma once

#include <gdkmm/pixbuf.h>

#include <memory>
#include <string>

namespace tandrel {

// A decoded picture held as the C object: gtkmm's wrappers are made on the
// main loop only (their classes are set up on first use, which is not safe
// from two threads at once).
using DecodedThumbnail = std::shared_ptr<GdkPixbuf>;

// The picture file decoded at the smallest size that covers width × height
// (keeping its aspect), for a thumbnail. Only a regular file is read (see
// readImageInputFile); anything else, or a file that does not decode, gives
// null. Blocking file I/O: call it off the main loop. Thread-safe.
DecodedThumbnail decodeCoveringThumbnail(const std::string& path, int width, int height);

// The decoded picture as gtkmm's pixbuf; null for null. Main thread.
Glib::RefPtr<Gdk::Pixbuf> thumbnailPixbuf(const DecodedThumbnail& decoded);

// Whether a regular file exists at path. Blocking: off the main loop.
bool regularFileExists(const std::string& path);

}  // namespace tandrel
