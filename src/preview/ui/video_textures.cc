#include "preview/ui/video_textures.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>
#include <mpv/render_gl.h>

#include <algorithm>
#include <set>

#include "core/logging.h"
#include "preview/mpv_render_context.h"
#include "preview/video_output.h"

namespace tandrel {
namespace {

// mpv resolves the GL functions it uses through the current context: EGL
// when an EGL context is current, else GLX.
void* glProcAddress(void*, const char* name) {
  if (epoxy_has_egl() && eglGetCurrentContext() != EGL_NO_CONTEXT) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
  }
  return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

}  // namespace

VideoTextures::VideoTextures(std::function<void()> makeCurrent, std::function<void()> onFrame)
    : claims_(true), makeCurrent_(std::move(makeCurrent)), onFrame_(std::move(onFrame)) {}

VideoTextures::VideoTextures() : claims_(false) {}

VideoTextures::~VideoTextures() { releaseAll(); }

void VideoTextures::freeTexture(Shown& shown) {
  if (shown.framebuffer) glDeleteFramebuffers(1, &shown.framebuffer);
  if (shown.texture) glDeleteTextures(1, &shown.texture);
  shown.framebuffer = 0;
  shown.texture = 0;
  shown.width = 0;
  shown.height = 0;
}

void VideoTextures::claim(VideoOutput* output) {
  mpv_opengl_init_params gl{&glProcAddress, nullptr};
  char api[] = MPV_RENDER_API_TYPE_OPENGL;
  mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, api},
                               {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  MpvRenderContext* render = nullptr;
  try {
    render = &output->claim(this, params, [this, output] {
      makeCurrent_();
      letGo(output);
    });
  } catch (const std::exception& error) {
    logger("Preview").warning(std::string("no video output: ") + error.what());
    return;
  }
  shown_[output].render = render;
  render->setFrameHandler([this, render, output] {
    // Rendered whether or not mpv still offers the frame as new: it waits
    // only 200 ms for a frame to be taken, then keeps it as its current one
    // without calling again, and a render draws that one. A paused video's
    // only frame would otherwise stay unshown while the main loop is busy
    // (a window's first paint).
    (void)render->frameWanted();
    auto found = shown_.find(output);
    if (found == shown_.end()) return;
    found->second.stale = true;
    if (found->second.texture) onFrame_();
  });
}

void VideoTextures::letGo(VideoOutput* output) {
  auto found = shown_.find(output);
  if (found == shown_.end()) return;
  freeTexture(found->second);
  shown_.erase(found);
  output->release(this);
}

std::map<VideoOutput*, TextureSize> wantedVideoTextures(const SceneNodePtr& scene,
                                                        double devicePixelRatio) {
  std::map<VideoOutput*, TextureSize> wanted;
  for (const auto& use : sceneVideoUses(scene, devicePixelRatio)) {
    if (!use.output) continue;
    const auto& rect = use.output->videoRect().state();
    // Until the size is known, a texture the size of the box.
    const TextureSize size =
        rect ? videoTextureSize(use.fit, use.width, use.height, rect->width, rect->height)
             : TextureSize{std::max(1, static_cast<int>(use.width)),
                           std::max(1, static_cast<int>(use.height))};
    auto& largest = wanted[use.output];
    if (size.width * size.height > largest.width * largest.height) largest = size;
  }
  return wanted;
}

void VideoTextures::show(const SceneNodePtr& scene, double devicePixelRatio) {
  const auto wanted = wantedVideoTextures(scene, devicePixelRatio);
  for (const auto& [output, size] : wanted) {
    if (!shown_.contains(output) || !shown_.at(output).render) claim(output);
  }
  size(wanted);
}

void VideoTextures::size(const std::map<VideoOutput*, TextureSize>& wanted) {
  for (auto& [output, shown] : shown_) {
    const auto found = wanted.find(output);
    if (found == wanted.end()) {
      freeTexture(shown);
    } else {
      sizeTexture(shown, found->second);
    }
  }
}

void VideoTextures::sizeTexture(Shown& shown, TextureSize size) {
  if (shown.width == size.width && shown.height == size.height) return;
  freeTexture(shown);
  glGenTextures(1, &shown.texture);
  glBindTexture(GL_TEXTURE_2D, shown.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width, size.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &shown.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, shown.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, shown.texture, 0);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  shown.width = size.width;
  shown.height = size.height;
  shown.stale = true;
}

void VideoTextures::adopt(VideoOutput* output, MpvRenderContext& render) {
  auto& shown = shown_[output];
  freeTexture(shown);
  shown.render = &render;
  shown.stale = true;
}

void VideoTextures::forget(VideoOutput* output) {
  auto found = shown_.find(output);
  if (found == shown_.end()) return;
  freeTexture(found->second);
  shown_.erase(found);
}

bool VideoTextures::takeFrames(const std::set<VideoOutput*>& woken) {
  bool any = false;
  for (VideoOutput* output : woken) {
    auto found = shown_.find(output);
    if (found == shown_.end() || !found->second.render) continue;
    // Read for mpv's sake only: a frame it gave up waiting for is its
    // current one, and a render draws it.
    (void)found->second.render->frameWanted();
    found->second.stale = true;
    any = any || found->second.texture != 0;
  }
  return any;
}

void VideoTextures::update() {
  for (auto& [output, shown] : shown_) {
    if (!shown.stale || !shown.texture || !shown.render) continue;
    shown.stale = false;
    mpv_opengl_fbo target{static_cast<int>(shown.framebuffer), shown.width, shown.height, 0};
    // Unflipped: the picture's top row lands in the texture's first row, as
    // the scene's images do.
    int flip = 0;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &target},
                                 {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    shown.render->render(params);
    ++framesRendered_;
  }
}

SceneVideoTexture VideoTextures::textureOf(VideoOutput* output) const {
  auto found = shown_.find(output);
  if (found == shown_.end() || !found->second.texture) return {};
  return {found->second.texture, found->second.width, found->second.height};
}

bool VideoTextures::holds(const VideoOutput* output) const { return shown_.contains(output); }

void VideoTextures::releaseAll() {
  if (!claims_) {
    for (auto& [output, shown] : shown_) freeTexture(shown);
    shown_.clear();
    return;
  }
  while (!shown_.empty()) letGo(shown_.begin()->first);
}

}  // namespace tandrel
