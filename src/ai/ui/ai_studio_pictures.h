#pragma once

#include <gdkmm/pixbuf.h>

#include <string>

namespace tandrel {

// The picture file decoded at the smallest size that covers width × height
// (keeping its aspect), for a thumbnail. Only a regular file is read (see
// readImageInputFile); anything else, or a file that does not decode, gives
// null. Blocking file I/O: call it off the main loop.
Glib::RefPtr<Gdk::Pixbuf> decodeCoveringThumbnail(const std::string& path, int width, int height);

// Whether a regular file exists at path. Blocking: off the main loop.
bool regularFileExists(const std::string& path);

}  // namespace tandrel
