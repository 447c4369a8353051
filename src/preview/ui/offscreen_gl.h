#pragma once

#include <cstdint>
#include <vector>

namespace tandrel {

// A surfaceless EGL context (no display needed; Mesa's llvmpipe without a
// GPU) with an RGBA8 framebuffer of width × height, current on the calling
// thread from construction to destruction. The EGL display stays
// initialised once made. For the preview's render thread, tests and
// benchmarks.
class OffscreenGl {
 public:
  enum class Api { openGl33Core, openGlEs30 };

  // Throws std::runtime_error when EGL gives no such context.
  OffscreenGl(int width, int height, Api api = Api::openGl33Core);
  ~OffscreenGl();
  OffscreenGl(const OffscreenGl&) = delete;
  OffscreenGl& operator=(const OffscreenGl&) = delete;

  unsigned framebuffer() const { return framebuffer_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Gives the framebuffer a new size; its pixels are undefined until drawn.
  void resize(int width, int height);
  // The framebuffer's pixels, RGBA rows top first.
  std::vector<std::uint8_t> readPixels() const;
  // The framebuffer's pixels as BGRA rows top first (cairo's ARGB32 on a
  // little-endian machine), each `stride` bytes apart from the one before.
  void readBgraInto(std::uint8_t* rows, int stride) const;
  // For mpv's OpenGL initialisation.
  static void* procAddress(void*, const char* name);

 private:
  void* display_ = nullptr;
  void* context_ = nullptr;
  unsigned texture_ = 0;
  unsigned framebuffer_ = 0;
  int width_;
  int height_;
};

}  // namespace tandrel
