/*
 * Turns a picture file into tightly packed premultiplied RGBA, and such pixels into a Cairo image.
 * The file is opened and checked by its descriptor, fed in pieces to a GdkPixbufLoader that is
 * asked for a fitted size, scaled afterwards if the loader did not keep to it, and copied out with
 * its alpha multiplied in. Any failure ends in a result without pixels, which still carries the
 * file's stamp once fstat() has succeeded. No state is shared between calls.
 */
#include "preview/ui/picture_file_decoder.h"

#include <cairomm/surface.h>
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>

namespace tandrel {

namespace {

// The size a picture of width × height is decoded at: its own, or scaled to
// fit kMaxPictureSide (and maxHeight when above 0) keeping its aspect.
std::pair<int, int> fittedPictureSize(int width, int height, int maxHeight) {
  const int tallest = maxHeight > 0 ? std::min(maxHeight, kMaxPictureSide) : kMaxPictureSide;
  // A picture within the limits keeps its size: nothing is enlarged.
  if (width <= kMaxPictureSide && height <= tallest) return {width, height};
  const double scale = std::min(double(kMaxPictureSide) / width, double(tallest) / height);
  // With maxHeight 100, and kMaxPictureSide at least 200, a picture of 400 × 200 is scaled by 0.5
  // to 200 × 100. The lower bound of 1 is for very thin pictures, whose short side would round to
  // 0.
  return {std::clamp(int(std::lround(width * scale)), 1, kMaxPictureSide),
          std::clamp(int(std::lround(height * scale)), 1, tallest)};
}

// Called while the loader is being fed, once the size is known and before the pixels are decoded,
// so a large picture need not be held at full size. maxHeight is a number packed into the pointer,
// not an address.
void onPictureSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer maxHeight) {
  const auto [w, h] = fittedPictureSize(width, height, GPOINTER_TO_INT(maxHeight));
  if (w != width || h != height) gdk_pixbuf_loader_set_size(loader, w, h);
}

struct PictureObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using LoaderPtr = std::unique_ptr<GdkPixbufLoader, PictureObjectUnref>;
using PixbufPtr = std::unique_ptr<GdkPixbuf, PictureObjectUnref>;

// Closes the descriptor on every return path. A negative one, from a failed open, is accepted and
// not closed.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Feeds the file to the loader; false on a read or decode error.
bool feedPictureLoader(int fd, GdkPixbufLoader* loader) {
  std::array<guchar, std::size_t{64} * 1024> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n == 0) return true;
    if (n < 0) {
      // A signal interrupted the read before any data came: it is tried again, not taken for an
      // error.
      if (errno == EINTR) continue;
      return false;
    }
    if (!gdk_pixbuf_loader_write(loader, buffer.data(), gsize(n), nullptr)) return false;
  }
}

// Expects 8-bit RGB or RGBA, which the caller has checked. The result has no row padding.
std::shared_ptr<const ScenePixels> premultipliedPixels(GdkPixbuf* pixbuf) {
  auto out = std::make_shared<ScenePixels>();
  out->width = gdk_pixbuf_get_width(pixbuf);
  out->height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* rows = gdk_pixbuf_read_pixels(pixbuf);
  out->rgba.resize(std::size_t(out->width) * std::size_t(out->height) * 4);
  std::uint8_t* dst = out->rgba.data();
  for (int y = 0; y < out->height; ++y) {
    // Source rows may be padded, so each is found by the stride rather than by running on from the
    // last.
    const guchar* src = rows + std::size_t(y) * std::size_t(stride);
    for (int x = 0; x < out->width; ++x, src += channels, dst += 4) {
      // Without alpha there may be no fourth byte to read; the pixel is opaque.
      const unsigned a = alpha ? src[3] : 255u;
      // Adding 127 rounds to the nearest value: 201 at alpha 128 gives (25728 + 127) / 255 = 101,
      // where plain division would give 100. At alpha 255 the colour is unchanged.
      for (int c = 0; c < 3; ++c) dst[c] = std::uint8_t((src[c] * a + 127) / 255);
      dst[3] = std::uint8_t(a);
    }
  }
  return out;
}

}  // namespace

DecodedPicture decodePictureFile(const std::string& path) {
  // 0 sets no height limit beyond kMaxPictureSide.
  return decodePictureFileFitting(path, 0);
}

DecodedPicture decodePictureFileFitting(const std::string& path, int maxHeight) {
  DecodedPicture result;
  // Without O_NONBLOCK opening a FIFO would wait for a writer forever.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return result;
  struct stat info {};
  // Asked of the open descriptor, not the path, so the stamp belongs to the file that is read even
  // if the path is replaced meanwhile.
  if (::fstat(file.get(), &info) != 0) return result;
  result.stamp = fileStampOf(info);
  if (!S_ISREG(info.st_mode) || info.st_size == 0) return result;

  const LoaderPtr loader(gdk_pixbuf_loader_new());
  // Connected before the first write, since the signal comes during feeding.
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(onPictureSizePrepared),
                   GINT_TO_POINTER(maxHeight));
  const bool fed = feedPictureLoader(file.get(), loader.get());
  // A loader must be closed before it goes, also after an error.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  // Closing can fail by itself, as when the data ends too early, so both results count.
  if (!fed || !closed) return result;
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  // premultipliedPixels() reads one byte per channel in RGB order, so other layouts are refused.
  if (!decoded || gdk_pixbuf_get_colorspace(decoded) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(decoded) != 8) {
    return result;
  }
  // A size within the limits comes back unchanged, so a loader that kept to the requested size
  // skips the scaling.
  const auto [w, h] =
      fittedPictureSize(gdk_pixbuf_get_width(decoded), gdk_pixbuf_get_height(decoded), maxHeight);
  if (w != gdk_pixbuf_get_width(decoded) || h != gdk_pixbuf_get_height(decoded)) {
    // A loader that ignored the requested size.
    const PixbufPtr scaled(gdk_pixbuf_scale_simple(decoded, w, h, GDK_INTERP_BILINEAR));
    if (!scaled) return result;
    result.pixels = premultipliedPixels(scaled.get());
  } else {
    result.pixels = premultipliedPixels(decoded);
  }
  return result;
}

// Expects width × height × 4 bytes in pixels.rgba.
Cairo::RefPtr<Cairo::ImageSurface> cairoImageOf(const ScenePixels& pixels) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, pixels.width, pixels.height);
  surface->flush();
  unsigned char* data = surface->get_data();
  const int stride = surface->get_stride();
  for (int y = 0; y < pixels.height; ++y) {
    const std::uint8_t* src = pixels.rgba.data() + std::size_t(y) * std::size_t(pixels.width) * 4;
    auto* dst = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * std::size_t(stride));
    for (int x = 0; x < pixels.width; ++x, src += 4) {
      // ARGB32 is a 32-bit word in the machine's byte order, so it is put together by shifts: the
      // bytes 10 20 30 FF (hex) become FF102030 on any machine.
      dst[x] = std::uint32_t(src[3]) << 24 | std::uint32_t(src[0]) << 16 |
               std::uint32_t(src[1]) << 8 | std::uint32_t(src[2]);
    }
  }
  // Tells Cairo that the pixels were changed behind its back; flush() above is its counterpart
  // before the writing.
  surface->mark_dirty();
  return surface;
}

}  // namespace tandrel
