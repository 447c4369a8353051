/*
 * Draws the current video output of a player with mpv into a GTK GL area. Realizing the area or
 * switching the player's output claims that output and stores its render context in claims_; mpv's
 * update callback then queues renders, and on_render() draws the context that current() finds. The
 * claims depend on the area's GL context, so they are let go of before it is unrealized.
 */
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
#include "preview/video_output.h"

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
  // GTK would otherwise render on every draw of the widget; here a frame is rendered when
  // queue_render() asks for one.
  set_auto_render(false);
  set_hexpand(true);
  set_vexpand(true);
  switches_ = player_->playerSwitches().listen([this] {
    // Without a GL context nothing can be claimed; on_realize() makes up for it with whatever
    // output is current by then.
    if (!get_realized()) return;
    claimCurrent();
    queue_render();
  });
}

MpvVideoArea::~MpvVideoArea() {
  // The base class's destructor no longer reaches on_unrealize() of this class, so claims still
  // held are let go of here.
  if (!claims_.empty() && get_realized()) letGoAll();
}

MpvRenderContext* MpvVideoArea::current() const {
  const auto* output = &player_->currentVideoOutput();
  for (const auto& claim : claims_) {
    if (claim.output == output) return claim.render;
  }
  // Null until the output is claimed, or when its claim failed; on_render() then leaves the area
  // black.
  return nullptr;
}

void MpvVideoArea::letGo(VideoOutput* output) {
  // The GL context has to be current when mpv's render context is freed. The claim is erased
  // before the release, so current() cannot return its pointer afterwards.
  make_current();
  std::erase_if(claims_, [&](const Claim& claim) { return claim.output == output; });
  output->release(this);
}

void MpvVideoArea::letGoAll() {
  while (!claims_.empty()) letGo(claims_.back().output);
}

void MpvVideoArea::on_realize() {
  Gtk::GLArea::on_realize();
  claimCurrent();
}

void MpvVideoArea::on_unrealize() {
  // Before the base class, which gives up the GL context that letGo() makes current.
  letGoAll();
  Gtk::GLArea::on_unrealize();
}

void MpvVideoArea::claimCurrent() {
  if (current()) return;
  make_current();
  try {
    // make_current() reports no failure itself; the area keeps the error.
    throw_if_error();
  } catch (const Glib::Error& error) {
    logger("Preview").warning("no OpenGL context for the video: " + std::string(error.what()));
    return;
  }
  mpv_opengl_init_params gl{&glProcAddress, nullptr};
  // mpv's parameters take a pointer to non-const data, hence a writable array rather than the
  // literal.
  char api[] = MPV_RENDER_API_TYPE_OPENGL;
  mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, api},
                               {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  auto* output = &player_->currentVideoOutput();
  MpvRenderContext* render = nullptr;
  try {
    render = &output->claim(this, params, [this, output] { letGo(output); });
  } catch (const std::exception& error) {
    logger("Preview").warning(std::string("no video output: ") + error.what());
    return;
  }
  // Reached after a successful claim alone: a failed one leaves no entry, so the next switch or
  // realize tries again.
  claims_.push_back({output, render});
  // mpv asks for every frame through its update callback: render whenever
  // it does, for the output on screen.
  render->setFrameHandler([this, render] {
    if (render->frameWanted() && render == current()) queue_render();
  });
  queue_render();
}

bool MpvVideoArea::on_render(const Glib::RefPtr<Gdk::GLContext>&) {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  auto* render = current();
  if (!render) return true;
  // GTK draws a GL area through a framebuffer of its own, so the target is the one bound now, not
  // 0.
  GLint framebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  const int scale = get_scale_factor();
  // The allocation is in logical pixels and mpv wants device pixels: 640 × 360 at scale 2 gives
  // 1280 × 720. The last 0 leaves the internal format unspecified.
  mpv_opengl_fbo target{static_cast<int>(framebuffer), get_allocated_width() * scale,
                        get_allocated_height() * scale, 0};
  int flip = 1;
  mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &target},
                               {MPV_RENDER_PARAM_FLIP_Y, &flip},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  render->render(params);
  ++framesRendered_;
  return true;
}

}  // namespace tandrel
