#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct mpv_handle;
struct mpv_render_context;
struct mpv_render_param;

namespace tandrel {

class MainLoopWaker;
class MpvCore;

// Makes a render context into memory on the core's handle; mpv's status
// (negative when it refuses). Any thread, before anything renders on the core.
int createSoftwareRenderContext(mpv_handle* handle, mpv_render_context** context);

// A libmpv render context on a core: the core's video output. It must be
// freed before its core, which it refers to (so owners keep the core alive
// longer). mpv's update callback only wakes the main loop, where the frame
// handler runs, unless wakeOnAnyThread replaced it. Used on one thread at a
// time: the main thread, or the thread whose OpenGL context it was made
// with; an OpenGL context must be current for a context made with the
// OpenGL API, at creation, rendering and destruction.
class MpvRenderContext {
 public:
  // params: mpv's creation parameters, ending with the invalid parameter.
  // Throws std::runtime_error when mpv refuses them.
  MpvRenderContext(MpvCore& core, mpv_render_param* params);
  ~MpvRenderContext();
  MpvRenderContext(const MpvRenderContext&) = delete;
  MpvRenderContext& operator=(const MpvRenderContext&) = delete;

  // A context that renders into memory (no GPU), for tests and snapshots;
  // the one made with the core ahead of time when it has one.
  static std::unique_ptr<MpvRenderContext> software(MpvCore& core);

  // Called on the main loop when mpv has a new frame or needs a redraw, and
  // once after it is set.
  void setFrameHandler(std::function<void()> onFrame);
  // For a context used off the main thread: wake is called on mpv's own
  // thread when mpv has a new frame or needs a redraw (it must only signal,
  // and call nothing of mpv), and once, on the calling thread, after it is
  // set; the caller asks frameWanted() on its own thread.
  void wakeOnAnyThread(std::function<void()> wake);
  // mpv's update flags; true when a new frame waits to be rendered. Must be
  // called on each frame handler call. False does not mean the picture is
  // drawn: mpv keeps a frame nobody rendered within 200 ms as its current
  // one and does not call again, so a view that shows it renders anyway.
  bool frameWanted();
  // Renders with the given parameters (ending with the invalid parameter).
  void render(mpv_render_param* params);
  // Software contexts: renders the current frame, fitted into width ×
  // height with black bars, as 8-bit RGBx rows without padding.
  std::vector<std::uint8_t> renderPixels(int width, int height);

 private:
  // Takes a context made earlier.
  explicit MpvRenderContext(mpv_render_context* made);

  mpv_render_context* context_ = nullptr;
  std::shared_ptr<MainLoopWaker> waker_;
  std::unique_ptr<std::function<void()>> anyThreadWake_;
};

}  // namespace tandrel
