#include "preview/mpv_render_context.h"

#include <stdexcept>
#include <string>

#include "preview/main_loop_waker.h"
#include "preview/mpv_core.h"
#include "preview/mpv_library.h"

namespace tandrel {

namespace {

// The context mpv made, or the reason it refused as an error.
mpv_render_context* renderContextOrThrow(int status, mpv_render_context* context) {
  if (status < 0) {
    throw std::runtime_error(std::string("mpv_render_context_create: ") +
                             mpvLibrary().error_string(status));
  }
  return context;
}

mpv_render_context* createRenderContextOrThrow(mpv_handle* handle, mpv_render_param* params) {
  mpv_render_context* context = nullptr;
  const int status = mpvLibrary().render_context_create(&context, handle, params);
  return renderContextOrThrow(status, context);
}

}  // namespace

int createSoftwareRenderContext(mpv_handle* handle, mpv_render_context** context) {
  char api[] = MPV_RENDER_API_TYPE_SW;
  mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, api},
                               {MPV_RENDER_PARAM_INVALID, nullptr}};
  return mpvLibrary().render_context_create(context, handle, params);
}

MpvRenderContext::MpvRenderContext(MpvCore& core, mpv_render_param* params)
    : MpvRenderContext(createRenderContextOrThrow(core.handle(), params)) {}

MpvRenderContext::~MpvRenderContext() {
  mpvLibrary().render_context_set_update_callback(context_, nullptr, nullptr);
  if (waker_) waker_->disarm();
  mpvLibrary().render_context_free(context_);
}

MpvRenderContext::MpvRenderContext(mpv_render_context* made) : context_(made) {
  waker_ = MainLoopWaker::create(nullptr);
  mpvLibrary().render_context_set_update_callback(context_, &MainLoopWaker::wake, waker_.get());
}

std::unique_ptr<MpvRenderContext> MpvRenderContext::software(MpvCore& core) {
  mpv_render_context* made = core.takePreparedRender();
  if (!made) {
    const int status = createSoftwareRenderContext(core.handle(), &made);
    made = renderContextOrThrow(status, made);
  }
  return std::unique_ptr<MpvRenderContext>(new MpvRenderContext(made));
}

void MpvRenderContext::setFrameHandler(std::function<void()> onFrame) {
  if (waker_) waker_->disarm();
  waker_ = MainLoopWaker::create(std::move(onFrame));
  mpvLibrary().render_context_set_update_callback(context_, &MainLoopWaker::wake, waker_.get());
  // A frame that came while the old waker was in place woke nobody.
  MainLoopWaker::wake(waker_.get());
}

void MpvRenderContext::wakeOnAnyThread(std::function<void()> wake) {
  auto next = std::make_unique<std::function<void()>>(std::move(wake));
  // mpv calls the callback under the lock this call takes: once it returns,
  // the one before is no longer called.
  mpvLibrary().render_context_set_update_callback(
      context_, [](void* data) { (*static_cast<std::function<void()>*>(data))(); }, next.get());
  anyThreadWake_ = std::move(next);
  // The main loop's waker is read only there: dropped, not disarmed.
  waker_.reset();
  // A frame that came while the callback before was in place woke nobody.
  (*anyThreadWake_)();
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
