/*
 * Makes a GL context without a window or surface and gives it a texture-backed framebuffer to draw
 * into and read back. The constructor goes from display to config to context, makes it current and
 * lets resize() allocate the pixels. Both ways of reading turn GL's bottom-first rows over, one
 * into a new vector, the other in the caller's memory. All methods that touch GL need this context
 * current on the calling thread.
 */
#include "preview/ui/offscreen_gl.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <stdexcept>

namespace tandrel {

OffscreenGl::OffscreenGl(int width, int height, Api api) : width_(width), height_(height) {
  EGLDisplay display =
      eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  // Initialising a display that is initialised already succeeds, so later objects pass here too.
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
    throw std::runtime_error("no EGL display");
  }
  display_ = display;
  const bool es = api == Api::openGlEs30;
  // Sets the API for this thread, which eglCreateContext() reads, so it has to come first.
  eglBindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API);
  const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, es ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT,
                                     EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  eglChooseConfig(display, configAttributes, &config, 1, &count);
  const EGLint desktop[] = {EGL_CONTEXT_MAJOR_VERSION,
                            3,
                            EGL_CONTEXT_MINOR_VERSION,
                            3,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK,
                            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                            EGL_NONE};
  const EGLint embedded[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  // count stays 0 when no config matches; the context is then asked for without one.
  EGLContext context = eglCreateContext(display, count > 0 ? config : EGL_NO_CONFIG_KHR,
                                        EGL_NO_CONTEXT, es ? embedded : desktop);
  if (context == EGL_NO_CONTEXT) {
    throw std::runtime_error("no EGL context");
  }
  context_ = context;
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    // The destructor does not run when the constructor throws, so the context is destroyed here.
    eglDestroyContext(display, context);
    throw std::runtime_error("EGL context cannot be made current");
  }
  glGenTextures(1, &texture_);
  glGenFramebuffers(1, &framebuffer_);
  resize(width, height);
}

void OffscreenGl::resize(int width, int height) {
  width_ = width;
  height_ = height;
  glBindTexture(GL_TEXTURE_2D, texture_);
  // Null data allocates the storage without filling it. Calling this again on the same texture
  // replaces the old storage, so a resize keeps both ids.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
}

OffscreenGl::~OffscreenGl() {
  // The GL objects go while their context is still current; then the context is released from the
  // thread and destroyed.
  glDeleteFramebuffers(1, &framebuffer_);
  glDeleteTextures(1, &texture_);
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display_, context_);
  // The display is one per process and stays initialised: terminating it
  // unloads the driver, which makes the next context load it again and
  // drops what the driver keeps for the process (its one-time set-up) from
  // any view of what is still in use.
}

std::vector<std::uint8_t> OffscreenGl::readPixels() const {
  std::vector<std::uint8_t> rows(static_cast<size_t>(width_) * height_ * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  // Rows are packed without padding, which the vector's size of width × height × 4 counts on.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // GL's rows run bottom first.
  std::vector<std::uint8_t> top(rows.size());
  const auto stride = static_cast<std::ptrdiff_t>(width_) * 4;
  for (int y = 0; y < height_; ++y) {
    // With a height of 3, rows 0, 1 and 2 of the result come from GL's rows 2, 1 and 0.
    std::copy_n(rows.begin() + (height_ - 1 - y) * stride, stride, top.begin() + y * stride);
  }
  return top;
}

// rows must hold height × stride bytes, and stride must be a multiple of 4 and at least width × 4:
// GL takes the row length in pixels, so 256 bytes become 64.
void OffscreenGl::readBgraInto(std::uint8_t* rows, int stride) const {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // GL's rows run bottom first: read them in order, then turn them over.
  glPixelStorei(GL_PACK_ROW_LENGTH, stride / 4);
  glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, rows);
  // The row length is context state that readPixels() does not set: left over, it would space that
  // method's rows wrongly.
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  std::vector<std::uint8_t> row(static_cast<size_t>(width_) * 4);
  // Swaps rows from the outside in. With a height of 5, rows 0 and 4, then 1 and 3 change places,
  // and row 2 stays. Padding beyond width × 4 bytes is not moved.
  for (int y = 0; y < height_ / 2; ++y) {
    std::uint8_t* top = rows + static_cast<std::ptrdiff_t>(y) * stride;
    std::uint8_t* bottom = rows + static_cast<std::ptrdiff_t>(height_ - 1 - y) * stride;
    std::copy_n(top, row.size(), row.begin());
    std::copy_n(bottom, row.size(), top);
    std::copy(row.begin(), row.end(), bottom);
  }
}

// Static, so that it fits mpv's C callback; the first argument, mpv's context pointer, is not
// needed.
void* OffscreenGl::procAddress(void*, const char* name) {
  return reinterpret_cast<void*>(eglGetProcAddress(name));
}

}  // namespace tandrel
