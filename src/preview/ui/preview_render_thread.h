#pragma once

#include <functional>
#include <map>
#include <memory>

#include "preview/preview_scene.h"

// cairo's surface type, declared to keep cairo out of this header.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
typedef struct _cairo_surface cairo_surface_t;

namespace tandrel {

class MainLoopWaker;
class SceneRenderer;
class VideoTextures;

// One frame to draw: the scene at width × height device pixels (scale device
// pixels to a logical one) and the texture each of its videos wants. The
// outputs are keys only: the render thread never reads them.
struct PreviewFrameRequest {
  SceneNodePtr scene;
  int width = 0;
  int height = 0;
  int scale = 1;
  std::map<VideoOutput*, TextureSize> videos;
};

// A drawn frame: premultiplied ARGB32 pixels of its request's size with the
// device scale set, and how many video frames the thread had rendered into
// textures by then.
struct PreviewFrame {
  std::shared_ptr<cairo_surface_t> surface;
  int width = 0;
  int height = 0;
  int scale = 1;
  int videoFrames = 0;
};

// What a task finds on the render thread, its GL context current: the
// renderer and the video textures, both null when there is no context.
struct PreviewRenderTools {
  SceneRenderer* renderer = nullptr;
  VideoTextures* videos = nullptr;
};

// A thread with its own surfaceless OpenGL context that draws preview scenes
// into memory. The context, the renderer, its shader programs and the video
// textures are made, used and freed on that thread only. The owner (main
// thread) posts requests, of which only the newest waits (a newer one
// replaces it), and takes finished frames, of which only the newest is kept.
// Tasks run on the thread between frames, in order, before any request.
// The thread does not wait on the main thread, so the main thread may wait
// on it (call). Shared state (the waiting request, tasks, finished frame,
// woken videos, quit flag) is guarded by one mutex in the .cc; every
// method is main-thread only except videoWake's function.
class PreviewRenderThread {
 public:
  // onFrame: a finished frame waits; onVideoFrame: a shown video has a new
  // frame and wants a request. Both run on the main loop, at most one call
  // of each waiting at a time.
  PreviewRenderThread(std::function<void()> onFrame, std::function<void()> onVideoFrame);
  // Does not wait for the thread: it finishes its tasks, frees its GL state
  // and ends; a worker joins it, or endAll does.
  ~PreviewRenderThread();
  PreviewRenderThread(const PreviewRenderThread&) = delete;
  PreviewRenderThread& operator=(const PreviewRenderThread&) = delete;

  void draw(PreviewFrameRequest request);
  // The newest finished frame not taken yet, or null.
  std::shared_ptr<const PreviewFrame> takeFrame();
  // Runs fn on the thread and waits for it; rethrows what it threw. False,
  // without running fn, once the thread has ended (endAll).
  bool call(const std::function<void(PreviewRenderTools&)>& fn);
  // Runs fn on the thread later; false, and fn never runs, once the thread
  // has ended.
  bool post(std::function<void(PreviewRenderTools&)> fn);
  // post for any thread, also after the owner has gone: the thread runs
  // what it is given before it ends, and refuses it once it has ended.
  using Poster = std::function<bool(std::function<void(PreviewRenderTools&)>)>;
  Poster poster() const;
  // A function for the update callback of output's render context (any
  // thread): the thread renders that video again and asks for a frame.
  std::function<void()> videoWake(VideoOutput* output) const;

  // Ends every render thread of the process, each after its tasks, and
  // waits for them (and for the ones workers are joining). Run before the
  // process exits (main_loop.h, runBeforeExit); a render thread made later
  // is not ended.
  static void endAll();

  // The state the thread and its owner share (defined in the .cc).
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<MainLoopWaker> frameWaker_;
  std::shared_ptr<MainLoopWaker> videoWaker_;
};

}  // namespace tandrel
