#pragma once

#include <cairomm/refptr.h>

#include <string>

#include "preview/picture_decoding.h"

namespace Cairo {
class ImageSurface;
}

namespace tandrel {

// Reads and decodes the picture file at path (PNG, JPEG, WebP when the
// loader is installed, the first frame of a GIF) into premultiplied RGBA,
// scaled to fit kMaxPictureSide. Only regular files are read: the file is
// opened without blocking and anything else (a FIFO, a device, a folder)
// gives no pixels, as does an unreadable or undecodable file. Blocking
// file I/O: call it off the main loop. Thread-safe.
DecodedPicture decodePictureFile(const std::string& path);
// The same, scaled down (keeping its aspect) to be at most maxHeight high.
DecodedPicture decodePictureFileFitting(const std::string& path, int maxHeight);

// Decoded pixels as a Cairo image (ARGB32; the pixels are premultiplied
// already), for painters that draw a picture many times.
Cairo::RefPtr<Cairo::ImageSurface> cairoImageOf(const ScenePixels& pixels);

}  // namespace tandrel
