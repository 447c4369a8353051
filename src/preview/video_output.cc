#include "preview/video_output.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "core/before_exit.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "preview/mpv_core.h"
#include "preview/mpv_render_context.h"

namespace tandrel {

namespace {

void setVideoOutput(MpvCore& core, const char* name) {
  try {
    core.setNow("vo", name);
  } catch (const std::exception& error) {
    logger("mpv").warning(std::string("vo=") + name + ": " + error.what());
  }
}

}  // namespace

class VideoOutput::Jobs : public std::enable_shared_from_this<Jobs> {
 public:
  // Runs job on a worker after every job posted before it.
  void post(std::function<void()> job) {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
    if (std::exchange(running_, true)) return;
    runOnWorker([self = shared_from_this()] { self->drain(); });
  }

  // Waits until every job posted has run.
  void wait() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !running_; });
  }

 private:
  void drain() {
    for (;;) {
      std::function<void()> job;
      {
        const std::lock_guard lock(mutex_);
        if (queue_.empty()) {
          running_ = false;
          idle_.notify_all();
          return;
        }
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      try {
        job();
      } catch (const std::exception& error) {
        logger("Preview").warning(std::string("video output: ") + error.what());
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable idle_;
  // Guarded by mutex_; running_ while a worker drains the queue.
  std::deque<std::function<void()>> queue_;
  bool running_ = false;
};

struct VideoOutput::Parked {
  std::mutex mutex;
  // Guarded by mutex; taken when the context goes.
  std::unique_ptr<MpvRenderContext> render;
  // A render of the waiting frame is under way.
  std::atomic<bool> rendering{false};

  std::unique_ptr<MpvRenderContext> take() {
    const std::lock_guard lock(mutex);
    return std::move(render);
  }
};

VideoOutput::VideoOutput(MpvCore* core) : core_(core), jobs_(std::make_shared<Jobs>()) {
  // A file the core opens while it has no context fails: it has one from
  // the start.
  if (core_) park(MpvRenderContext::software(*core_));
}

void VideoOutput::park(std::unique_ptr<MpvRenderContext> render) {
  auto parked = std::make_shared<Parked>();
  auto* context = render.get();
  parked->render = std::move(render);
  // mpv waits for each frame to be rendered before it goes on: take them,
  // at a size that costs nothing, on a worker. The wake, on mpv's thread,
  // only posts: it never owns the context it is called from.
  context->wakeOnAnyThread([weak = std::weak_ptr<Parked>(parked)] {
    auto held = weak.lock();
    if (!held || held->rendering.exchange(true)) return;
    held.reset();
    runOnWorker([weak] {
      auto parked = weak.lock();
      if (!parked) return;
      parked->rendering = false;
      const std::lock_guard lock(parked->mutex);
      if (parked->render && parked->render->frameWanted()) parked->render->renderPixels(2, 2);
    });
  });
  parked_ = std::move(parked);
}

void VideoOutput::unpark(std::function<void(MpvCore&)> then) {
  auto parked = std::exchange(parked_, nullptr);
  const bool detach = parked && !detached_;
  if (parked) detached_ = true;
  // Only the core's handle is read, and the core outlives the jobs (close
  // waits for them).
  jobs_->post([core = core_, parked = std::move(parked), detach, then = std::move(then)]() mutable {
    if (detach) setVideoOutput(*core, "null");
    if (parked) parked->take().reset();
    parked.reset();
    if (then) then(*core);
  });
}

VideoOutput::~VideoOutput() { close(); }

void VideoOutput::attachVideo() {
  if (!std::exchange(detached_, false)) return;
  // mpv sets the output up with the holder's drawing, and may wait for its
  // thread. Requests of the other kind may overtake each other in mpv: the
  // jobs keep their order.
  jobs_->post([core = core_] {
    try {
      core->setNow("vo", "libmpv");
      // mpv reads the video again from where it is for the new output, but
      // now and then, paused, its reading stalls after that seek and the new
      // output never gets a frame: a seek to where it is, exact, decodes one.
      core->send({"seek", "0", "relative+exact"});
    } catch (const std::exception& error) {
      logger("mpv").warning(std::string("vo=libmpv: ") + error.what());
    }
  });
}

MpvRenderContext& VideoOutput::install(std::unique_ptr<MpvRenderContext> next) {
  render_ = std::move(next);
  // The open media's video, drawn meanwhile by the null output, comes onto
  // the new context where it is.
  attachVideo();
  return *render_;
}

MpvRenderContext& VideoOutput::claim(const void* holder, mpv_render_param* params,
                                     std::function<void()> onLost) {
  return claimWith(
      holder, [&] { return std::make_unique<MpvRenderContext>(*core_, params); },
      std::move(onLost));
}

void VideoOutput::claimLater(const void* holder, std::function<void()> onLost, GlRunner onContext,
                             std::function<void(MpvCore&)> whenFree) {
  handOver();
  if (!core_) throw std::runtime_error("this media player has no video output");
  // The kept context goes on a worker, so there is never a second one on
  // the core: the holder makes its own once it has gone.
  unpark(std::move(whenFree));
  holder_ = holder;
  onLost_ = std::move(onLost);
  onContext_ = std::move(onContext);
}

bool VideoOutput::adopt(const void* holder, std::unique_ptr<MpvRenderContext>& render) {
  if (!render || holder_ != holder || render_) return false;
  install(std::move(render));
  return true;
}

void VideoOutput::freeRender() {
  jobs_->wait();
  auto render = std::move(render_);
  if (render && !std::exchange(detached_, true)) {
    // Waited for: a request mpv runs later could find no context.
    setVideoOutput(*core_, "null");
  }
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
  unpark(nullptr);
  jobs_->wait();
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
    park(std::move(parked));
    attachVideo();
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
  jobs_->wait();
  detached_ = true;
  handOver();
  render_.reset();
  if (auto parked = std::exchange(parked_, nullptr)) parked->take().reset();
  core_ = nullptr;
}

}  // namespace tandrel
