#include "preview/ui/preview_render_thread.h"

#include <cairo.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

#include "core/before_exit.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "preview/main_loop_waker.h"
#include "preview/ui/offscreen_gl.h"
#include "preview/ui/scene_renderer.h"
#include "preview/ui/video_textures.h"

namespace tandrel {

struct PreviewRenderThread::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  // Guarded by mutex:
  std::optional<PreviewFrameRequest> request;
  std::deque<std::function<void(PreviewRenderTools&)>> tasks;
  std::shared_ptr<const PreviewFrame> finished;
  // Videos whose render context called mpv's update callback since the
  // thread last looked; kept until the thread can look (a wake before its
  // context is made waits for it).
  std::set<VideoOutput*> videosWoken;
  bool quit = false;
  // Set by the thread once it takes no more tasks: a task posted after that
  // never runs.
  bool ended = false;
  // Set before the thread starts, then only read.
  std::shared_ptr<MainLoopWaker> frameWaker;
  std::shared_ptr<MainLoopWaker> videoWaker;
};

namespace {

// The render threads not joined yet. A thread is joined once: by a worker
// after its owner went, or before the process exits, whichever takes it
// first. Before exit every thread left is asked to end and joined: the
// driver's shader compiler (LLVM) registers exit handlers that free its
// state when a compile first needs it, so a thread still drawing while the
// process's exit handlers run uses freed memory, whatever handler of ours
// came before.
struct PreviewRenderThreads {
  std::mutex mutex;
  std::condition_variable joined;
  // Guarded by mutex: the threads no one joins yet, and how many workers
  // are joining one.
  std::map<PreviewRenderThread::Shared*, std::thread> running;
  int joining = 0;

  static PreviewRenderThreads& all() {
    // Never destroyed: a worker may still look a thread up during exit.
    static auto* threads = new PreviewRenderThreads();
    return *threads;
  }

  // On a worker, once the owner went.
  void join(PreviewRenderThread::Shared* shared) {
    std::thread thread;
    {
      const std::lock_guard lock(mutex);
      auto found = running.find(shared);
      if (found == running.end()) return;
      thread = std::move(found->second);
      running.erase(found);
      ++joining;
    }
    thread.join();
    {
      const std::lock_guard lock(mutex);
      --joining;
    }
    joined.notify_all();
  }

  static void endAll();
};

// Held by a render thread while it runs GL: the software renderer's shader
// compiler (LLVM) keeps process-wide state that two threads compiling at
// once corrupt, so the preview's threads take turns.
std::mutex& glTurn() {
  static std::mutex turn;
  return turn;
}

// The render thread's own state: touched by that thread alone.
class PreviewRenderLoop {
 public:
  explicit PreviewRenderLoop(PreviewRenderThread::Shared& shared) : shared_(shared) {}

  void run() {
    {
      const std::lock_guard turn(glTurn());
      start();
    }
    for (;;) {
      std::unique_lock lock(shared_.mutex);
      shared_.changed.wait(lock, [&] {
        return shared_.quit || !shared_.tasks.empty() || shared_.request ||
               !shared_.videosWoken.empty();
      });
      if (!shared_.tasks.empty()) {
        auto task = std::move(shared_.tasks.front());
        shared_.tasks.pop_front();
        lock.unlock();
        const std::lock_guard turn(glTurn());
        try {
          task(tools_);
        } catch (const std::exception& error) {
          logger("Preview").warning(std::string("preview render task: ") + error.what());
        }
        continue;
      }
      if (shared_.quit) {
        shared_.ended = true;
        break;
      }
      if (!shared_.videosWoken.empty()) {
        const auto woken = std::exchange(shared_.videosWoken, {});
        lock.unlock();
        const std::lock_guard turn(glTurn());
        if (videos_ && videos_->takeFrames(woken)) MainLoopWaker::wake(shared_.videoWaker.get());
        continue;
      }
      PreviewFrameRequest request = std::move(*shared_.request);
      shared_.request.reset();
      lock.unlock();
      const std::lock_guard turn(glTurn());
      drawFrame(request);
    }
    const std::lock_guard turn(glTurn());
    stop();
  }

 private:
  void start() {
    try {
      gl_.emplace(1, 1);
    } catch (const std::exception& error) {
      logger("Preview").warning(std::string("no OpenGL context for the preview: ") + error.what());
      return;
    }
    try {
      renderer_.emplace();
    } catch (const std::exception& error) {
      logger("Preview").warning(std::string("no OpenGL drawing for the preview: ") + error.what());
      return;
    }
    videos_.emplace();
    renderer_->videoTexture = [this](VideoOutput* output) { return videos_->textureOf(output); };
    tools_ = {&*renderer_, &*videos_};
    // A context's first program costs many times a later one on a software
    // renderer: paid before the first frame arrives.
    try {
      renderer_->compilePictureProgram();
    } catch (const std::exception& error) {
      // The frames that need it report it.
      logger("Preview").fine(std::string("picture program: ") + error.what());
    }
  }

  void stop() {
    tools_ = {};
    videos_.reset();
    renderer_.reset();
    gl_.reset();
  }

  void drawFrame(const PreviewFrameRequest& request) {
    if (!renderer_ || request.width <= 0 || request.height <= 0) return;
    try {
      if (gl_->width() != request.width || gl_->height() != request.height) {
        gl_->resize(request.width, request.height);
      }
      videos_->size(request.videos);
      videos_->update();
      // The renderer sets again every piece of GL state it relies on, after
      // libmpv's drawing above.
      renderer_->draw(request.scene, gl_->framebuffer(), request.width, request.height,
                      request.scale);
      std::shared_ptr<cairo_surface_t> surface(
          cairo_image_surface_create(CAIRO_FORMAT_ARGB32, request.width, request.height),
          cairo_surface_destroy);
      if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("no memory for the frame");
      }
      cairo_surface_flush(surface.get());
      gl_->readBgraInto(cairo_image_surface_get_data(surface.get()),
                        cairo_image_surface_get_stride(surface.get()));
      cairo_surface_mark_dirty(surface.get());
      cairo_surface_set_device_scale(surface.get(), request.scale, request.scale);
      auto frame = std::make_shared<const PreviewFrame>(
          PreviewFrame{std::move(surface), request.width, request.height, request.scale,
                       videos_->framesRendered()});
      {
        const std::lock_guard lock(shared_.mutex);
        shared_.finished = std::move(frame);
      }
      MainLoopWaker::wake(shared_.frameWaker.get());
    } catch (const std::exception& error) {
      logger("Preview").warning(std::string("preview frame not drawn: ") + error.what());
    }
  }

  PreviewRenderThread::Shared& shared_;
  std::optional<OffscreenGl> gl_;
  std::optional<SceneRenderer> renderer_;
  std::optional<VideoTextures> videos_;
  PreviewRenderTools tools_;
};

void PreviewRenderThreads::endAll() {
  auto& threads = all();
  std::map<PreviewRenderThread::Shared*, std::thread> left;
  {
    const std::lock_guard lock(threads.mutex);
    left.swap(threads.running);
  }
  for (auto& [shared, thread] : left) {
    {
      const std::lock_guard lock(shared->mutex);
      shared->quit = true;
    }
    shared->changed.notify_one();
    thread.join();
  }
  // And the ones workers are joining.
  std::unique_lock lock(threads.mutex);
  threads.joined.wait(lock, [&] { return threads.joining == 0; });
}

}  // namespace

PreviewRenderThread::PreviewRenderThread(std::function<void()> onFrame,
                                         std::function<void()> onVideoFrame)
    : shared_(std::make_shared<Shared>()),
      frameWaker_(MainLoopWaker::create(std::move(onFrame))),
      videoWaker_(MainLoopWaker::create(std::move(onVideoFrame))) {
  shared_->frameWaker = frameWaker_;
  shared_->videoWaker = videoWaker_;
  static std::once_flag beforeExit;
  std::call_once(beforeExit, [] { addBeforeExit(&PreviewRenderThreads::endAll); });
  auto& threads = PreviewRenderThreads::all();
  const std::lock_guard lock(threads.mutex);
  threads.running.emplace(shared_.get(), std::thread([shared = shared_] {
                            PreviewRenderLoop loop(*shared);
                            loop.run();
                          }));
}

PreviewRenderThread::~PreviewRenderThread() {
  frameWaker_->disarm();
  videoWaker_->disarm();
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->quit = true;
    shared_->request.reset();
  }
  shared_->changed.notify_one();
  // The thread may be in a frame or freeing its context: the main loop does
  // not wait for it.
  runOnWorker([shared = shared_] { PreviewRenderThreads::all().join(shared.get()); });
}

void PreviewRenderThread::draw(PreviewFrameRequest request) {
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->request = std::move(request);
  }
  shared_->changed.notify_one();
}

std::shared_ptr<const PreviewFrame> PreviewRenderThread::takeFrame() {
  const std::lock_guard lock(shared_->mutex);
  return std::exchange(shared_->finished, nullptr);
}

bool PreviewRenderThread::call(const std::function<void(PreviewRenderTools&)>& fn) {
  std::promise<void> done;
  auto finished = done.get_future();
  const bool posted = post([&fn, &done](PreviewRenderTools& tools) {
    try {
      fn(tools);
      done.set_value();
    } catch (...) {
      done.set_exception(std::current_exception());
    }
  });
  if (!posted) return false;
  finished.get();
  return true;
}

namespace {

bool postTo(PreviewRenderThread::Shared& shared, std::function<void(PreviewRenderTools&)> fn) {
  {
    const std::lock_guard lock(shared.mutex);
    if (shared.ended) {
      // Neither run nor destroyed: what it holds may need the ended
      // thread's GL context to be freed (the process is ending).
      keepUnfreedUntilExit(new std::function<void(PreviewRenderTools&)>(std::move(fn)));
      return false;
    }
    shared.tasks.push_back(std::move(fn));
  }
  shared.changed.notify_one();
  return true;
}

}  // namespace

bool PreviewRenderThread::post(std::function<void(PreviewRenderTools&)> fn) {
  return postTo(*shared_, std::move(fn));
}

PreviewRenderThread::Poster PreviewRenderThread::poster() const {
  return [shared = shared_](std::function<void(PreviewRenderTools&)> fn) {
    return postTo(*shared, std::move(fn));
  };
}

void PreviewRenderThread::endAll() { PreviewRenderThreads::endAll(); }

std::function<void()> PreviewRenderThread::videoWake(VideoOutput* output) const {
  return [shared = shared_, output] {
    {
      const std::lock_guard lock(shared->mutex);
      shared->videosWoken.insert(output);
    }
    shared->changed.notify_one();
  };
}

}  // namespace tandrel
