#include "preview/video_output.h"

#include <stdexcept>
#include <utility>

#include "core/before_exit.h"
#include "core/logging.h"
#include "preview/mpv_core.h"
#include "preview/mpv_render_context.h"

namespace tandrel {

VideoOutput::VideoOutput(MpvCore* core) : core_(core) {
  if (core_) park(MpvRenderContext::software(*core_));
}

void VideoOutput::park(std::unique_ptr<MpvRenderContext> render) {
  // mpv waits for each frame to be rendered before it goes on: take them,
  // at a size that costs nothing.
  auto* parked = render.get();
  parked->setFrameHandler([parked] {
    if (parked->frameWanted()) parked->renderPixels(2, 2);
  });
  render_ = std::move(render);
}

VideoOutput::~VideoOutput() { close(); }

MpvRenderContext& VideoOutput::install(std::unique_ptr<MpvRenderContext> next) {
  // Only one context may exist on the core: the old one goes first.
  render_.reset();
  render_ = std::move(next);
  // Freeing a context turns the open media's video off; selecting the track
  // again brings it back on the new one.
  detach(core_->set("vid", "no"));
  detach(core_->set("vid", "auto"));
  return *render_;
}

MpvRenderContext& VideoOutput::claim(const void* holder, mpv_render_param* params,
                                     std::function<void()> onLost) {
  return claimWith(
      holder, [&] { return std::make_unique<MpvRenderContext>(*core_, params); },
      std::move(onLost));
}

MpvCore& VideoOutput::claimLater(const void* holder, std::function<void()> onLost,
                                 GlRunner onContext) {
  handOver();
  if (!core_) throw std::runtime_error("this media player has no video output");
  // The parked context goes now: there is never a second one on the core.
  render_.reset();
  holder_ = holder;
  onLost_ = std::move(onLost);
  onContext_ = std::move(onContext);
  return *core_;
}

bool VideoOutput::adopt(const void* holder, std::unique_ptr<MpvRenderContext>& render) {
  if (!render || holder_ != holder || render_) return false;
  install(std::move(render));
  return true;
}

void VideoOutput::freeRender() {
  auto render = std::move(render_);
  if (render && onContext_) {
    onContext_([&] { render.reset(); });
    // Not run: the context's thread has ended, and its GL context with it;
    // freeing mpv's context here would reach for that GL context's objects.
    if (render) keepUnfreedUntilExit(render.release());
  }
  onContext_ = nullptr;
}

MpvRenderContext& VideoOutput::claimSoftware(const void* holder, std::function<void()> onLost) {
  return claimWith(
      holder, [&] { return MpvRenderContext::software(*core_); }, std::move(onLost));
}

MpvRenderContext& VideoOutput::claimWith(
    const void* holder, const std::function<std::unique_ptr<MpvRenderContext>()>& make,
    std::function<void()> onLost) {
  handOver();
  if (!core_) throw std::runtime_error("this media player has no video output");
  render_.reset();
  auto& render = install(make());
  holder_ = holder;
  onLost_ = std::move(onLost);
  return render;
}

void VideoOutput::release(const void* holder) {
  if (!holder_ || holder != holder_) return;
  holder_ = nullptr;
  onLost_ = nullptr;
  // The holder's OpenGL context is current now (or reached through its
  // runner), as freeing its context needs.
  freeRender();
  if (!handingOver_ && core_) {
    // Called from holders' destructors: a context mpv refuses (it allows
    // one per core, and a holder's context left unfreed at the process's
    // end is still there) leaves the video without a picture, not thrown.
    std::unique_ptr<MpvRenderContext> parked;
    try {
      parked = MpvRenderContext::software(*core_);
    } catch (const std::exception& error) {
      logger("Preview").warning(std::string("video output not parked: ") + error.what());
      return;
    }
    install(std::move(parked));
    park(std::move(render_));
  }
}

void VideoOutput::handOver() {
  if (!holder_) return;
  handingOver_ = true;
  if (auto onLost = std::exchange(onLost_, nullptr)) onLost();
  handingOver_ = false;
  if (holder_) {
    // A holder that did not let go loses the context all the same: there is
    // never a second one on the core.
    holder_ = nullptr;
    freeRender();
  }
}

void VideoOutput::close() {
  handOver();
  render_.reset();
  core_ = nullptr;
}

}  // namespace tandrel
