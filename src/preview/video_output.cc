#include "preview/video_output.h"

#include <future>
#include <memory>
#include <stdexcept>
#include <utility>

#include "core/before_exit.h"
#include "core/logging.h"
#include "core/main_loop.h"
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

void VideoOutput::setVideoOutput(const char* name) {
  try {
    core_->setNow("vo", name);
  } catch (const std::exception& error) {
    logger("mpv").warning(std::string("vo=") + name + ": " + error.what());
  }
}

void VideoOutput::attachVideo() {
  // On a worker: mpv sets the output up with the holder's drawing, and may
  // wait for its thread. Requests of the other kind may overtake each other
  // in mpv, so every later one waits for this (waitForAttach).
  auto done = std::make_shared<std::promise<void>>();
  attaching_ = done->get_future().share();
  runOnWorker([core = core_, done] {
    // Only the core's handle is read, and the core outlives the wait.
    try {
      core->setNow("vo", "libmpv");
      // mpv reads the video again from where it is for the new output, but
      // now and then, paused, its reading stalls after that seek and the new
      // output never gets a frame: a seek to where it is, exact, decodes one.
      core->send({"seek", "0", "relative+exact"});
    } catch (const std::exception& error) {
      logger("mpv").warning(std::string("vo=libmpv: ") + error.what());
    }
    done->set_value();
  });
}

void VideoOutput::waitForAttach() {
  if (attaching_.valid()) attaching_.wait();
  attaching_ = {};
}

void VideoOutput::detachVideo() {
  waitForAttach();
  if (!core_ || !render_ || detached_) return;
  setVideoOutput("null");
  detached_ = true;
}

MpvRenderContext& VideoOutput::install(std::unique_ptr<MpvRenderContext> next) {
  // Only one context may exist on the core: the old one goes first.
  detachVideo();
  render_.reset();
  render_ = std::move(next);
  // The open media's video, drawn meanwhile by the null output, comes onto
  // the new context where it is.
  if (std::exchange(detached_, false)) attachVideo();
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
  detachVideo();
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
  detachVideo();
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
  detachVideo();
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
  // The core goes next (after a request on it ended): its video stays where
  // it is.
  waitForAttach();
  detached_ = true;
  handOver();
  render_.reset();
  core_ = nullptr;
}

}  // namespace tandrel
