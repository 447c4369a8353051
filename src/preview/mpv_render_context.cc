#include "preview/mpv_render_context.h"

#include <stdexcept>
#include <string>

#include "preview/main_loop_waker.h"
#include "preview/mpv_core.h"
#include "preview/mpv_library.h"

namespace tandrel {

MpvRenderContext::MpvRenderContext(MpvCore& core, mpv_render_param* params) {
  if (int status = mpvLibrary().render_context_create(&context_, core.handle(), params);
      status < 0) {
    throw std::runtime_error(std::string("mpv_render_context_create: ") +
                             mpvLibrary().error_string(status));
  }
  waker_ = MainLoopWaker::create(nullptr);
  mpvLibrary().render_context_set_update_callback(context_, &MainLoopWaker::wake, waker_.get());
}

MpvRenderContext::~MpvRenderContext() {
  mpvLibrary().render_context_set_update_callback(context_, nullptr, nullptr);
  waker_->disarm();
  mpvLibrary().render_context_free(context_);
}

MpvRenderContext::MpvRenderContext(mpv_render_context* made) : context_(made) {
  waker_ = MainLoopWaker::create(nullptr);
  mpvLibrary().render_context_set_update_callback(context_, &MainLoopWaker::wake, waker_.get());
}

std::unique_ptr<MpvRenderContext> MpvRenderContext::software(MpvCore& core) {
  if (mpv_render_context* made = core.takePreparedRender()) {
    return std::unique_ptr<MpvRenderContext>(new MpvRenderContext(made));
  }
  char api[] = MPV_RENDER_API_TYPE_SW;
  mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, api},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  return std::make_unique<MpvRenderContext>(core, params);
}

void MpvRenderContext::setFrameHandler(std::function<void()> onFrame) {
  waker_->disarm();
  waker_ = MainLoopWaker::create(std::move(onFrame));
  mpvLibrary().render_context_set_update_callback(context_, &MainLoopWaker::wake, waker_.get());
}

bool MpvRenderContext::frameWanted() {
  return (mpvLibrary().render_context_update(context_) & MPV_RENDER_UPDATE_FRAME) != 0;
}

void MpvRenderContext::render(mpv_render_param* params) {
  mpvLibrary().render_context_render(context_, params);
}

std::vector<std::uint8_t> MpvRenderContext::renderPixels(int width, int height) {
  std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
  int size[] = {width, height};
  char format[] = "rgb0";
  std::size_t stride = std::size_t(width) * 4;
  mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                               {MPV_RENDER_PARAM_SW_FORMAT, format},
                               {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                               {MPV_RENDER_PARAM_SW_POINTER, pixels.data()},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  render(params);
  return pixels;
}

}  // namespace tandrel
