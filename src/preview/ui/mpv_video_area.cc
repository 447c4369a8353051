#include "preview/ui/mpv_video_area.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>
#include <gtkmm.h>
#include <mpv/render_gl.h>

#include "core/logging.h"
#include "core/main_loop.h"
#include "preview/mpv_render_context.h"
#include "preview/preview_player.h"

namespace tandrel {
namespace {

// mpv resolves the GL functions it uses through the toolkit's context: EGL
// when an EGL context is current, else GLX.
void* glProcAddress(void*, const char* name) {
  if (epoxy_has_egl() && eglGetCurrentContext() != EGL_NO_CONTEXT) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
  }
  return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

}  // namespace

MpvVideoArea::MpvVideoArea(std::shared_ptr<PreviewPlayer> player) : player_(std::move(player)) {
  set_required_version(3, 2);
  set_has_alpha(false);
  set_auto_render(false);
  set_hexpand(true);
  set_vexpand(true);
  slotChanges_ = player_->currentIndex().listen([this] {
    if (get_realized()) attach();
  });
}

MpvVideoArea::~MpvVideoArea() {
  if (render_ && get_realized()) make_current();
  render_.reset();
}

void MpvVideoArea::on_realize() {
  Gtk::GLArea::on_realize();
  attach();
}

void MpvVideoArea::on_unrealize() {
  make_current();
  render_.reset();
  Gtk::GLArea::on_unrealize();
}

void MpvVideoArea::attach() {
  make_current();
  render_.reset();
  try {
    throw_if_error();
  } catch (const Glib::Error& error) {
    logger("Preview").warning("no OpenGL context for the video: " + std::string(error.what()));
    return;
  }
  mpv_opengl_init_params gl{&glProcAddress, nullptr};
  char api[] = MPV_RENDER_API_TYPE_OPENGL;
  mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, api},
                               {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  try {
    render_ = std::make_unique<MpvRenderContext>(player_->currentSlot().core(), params);
  } catch (const std::exception& error) {
    logger("Preview").warning(std::string("no video output: ") + error.what());
    return;
  }
  render_->setFrameHandler([this] {
    if (render_ && render_->frameWanted()) queue_render();
  });
  queue_render();
}

bool MpvVideoArea::on_render(const Glib::RefPtr<Gdk::GLContext>&) {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  if (!render_) return true;
  GLint framebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  const int scale = get_scale_factor();
  mpv_opengl_fbo target{static_cast<int>(framebuffer), get_allocated_width() * scale,
                        get_allocated_height() * scale, 0};
  int flip = 1;
  mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &target},
                               {MPV_RENDER_PARAM_FLIP_Y, &flip},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  render_->render(params);
  ++framesRendered_;
  return true;
}

}  // namespace tandrel
