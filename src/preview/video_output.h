#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/notifier.h"

struct mpv_render_param;

namespace tandrel {

class MpvCore;
class MpvRenderContext;

// The size of a video in pixels, as displayed (after its aspect ratio).
struct VideoRect {
  int width = 0;
  int height = 0;
  bool operator==(const VideoRect&) const = default;
};

// The picture of one media player. The output is the only owner of its
// core's render context (libmpv allows one per core, and a core without one
// drops the video of what it opens), which one view at a time holds: a view
// claims it with its creation parameters, and a later claim, or the player's
// end, first asks the holder to let go (its onLost runs and must call
// release() with its own OpenGL context current). While no view holds it the
// output keeps a context that renders into memory, its frames taken on the
// worker pool. libmpv drops the video of the open media when a context goes,
// and a file it opens while the core has none, and then ends a file that has
// nothing else to play (no sound track, or no audio device): before a
// context goes the core's video output becomes a null one, which takes the
// frames meanwhile, and the next context gets it back where it was. Those
// changes of mpv's video output, and the kept context's end, run on the
// worker pool one at a time, in the order asked (mpv answers them late while
// it opens a file); a request that must hold at once (claim, release, close)
// waits for those before it. A holder whose OpenGL context is current on
// another thread claims with claimLater: it makes the render context on that
// thread once the kept one is gone, and hands it over with adopt (meanwhile
// the core has none, and its video waits), and gives a runner that runs a
// function there with its context current and waits for it, through which
// the output frees the context. videoRect() is the size of the current
// media's video, absent until known. Main thread only.
class VideoOutput {
 public:
  // core: the player's core; null for an output that never has a picture.
  explicit VideoOutput(MpvCore* core);
  ~VideoOutput();
  VideoOutput(const VideoOutput&) = delete;
  VideoOutput& operator=(const VideoOutput&) = delete;

  ValueNotifier<std::optional<VideoRect>>& videoRect() { return videoRect_; }

  using GlRunner = std::function<void(const std::function<void()>&)>;

  // params: mpv's creation parameters, ending with the invalid parameter.
  // Throws std::runtime_error when mpv refuses them or the output has no
  // core.
  MpvRenderContext& claim(const void* holder, mpv_render_param* params,
                          std::function<void()> onLost);
  // Claims with no render context yet. whenFree runs on a worker once the
  // context before has gone (after the video moved to the null output),
  // with the core to make one on, on the holder's thread, which may read
  // only its handle. onContext runs a function on that thread; a context it
  // did not free (the thread ended) is left unfreed. Throws
  // std::runtime_error when the output has no core.
  void claimLater(const void* holder, std::function<void()> onLost, GlRunner onContext,
                  std::function<void(MpvCore&)> whenFree);
  // Installs the render context made for the holder's claim and brings the
  // media's video onto it. False, leaving render with the caller, when the
  // holder's claim ended or already has one.
  bool adopt(const void* holder, std::unique_ptr<MpvRenderContext>& render);
  // A render context into memory (tests, snapshots).
  MpvRenderContext& claimSoftware(const void* holder, std::function<void()> onLost);
  // Frees the render context when holder holds it.
  void release(const void* holder);
  bool claimedBy(const void* holder) const { return holder_ == holder && render_; }

  // Ends the holder's claim and frees the render context; called before the
  // core goes. Later claims fail.
  void close();

 private:
  MpvRenderContext& claimWith(const void* holder,
                              const std::function<std::unique_ptr<MpvRenderContext>()>& make,
                              std::function<void()> onLost);
  // The context kept while no view holds the output (defined in the .cc).
  struct Parked;
  // The worker pool's requests on the core, one at a time (in the .cc).
  class Jobs;
  // Keeps the context while no view holds the output.
  void park(std::unique_ptr<MpvRenderContext> render);
  // Lets the kept context go on a worker, after the video moved to the null
  // output; then runs there once it has gone.
  void unpark(std::function<void(MpvCore&)> then);
  // Asks the holder to let go; what comes next is the caller's business.
  void handOver();
  // Installs the holder's render context and brings the media's video back.
  MpvRenderContext& install(std::unique_ptr<MpvRenderContext> next);
  // Frees the holder's render context, through its runner when it has one.
  void freeRender();
  // Brings the video back onto the new context, on a worker, when it is on
  // the null output.
  void attachVideo();

  MpvCore* core_;
  std::shared_ptr<Jobs> jobs_;
  // The holder's context; parked_ while no view holds the output.
  std::unique_ptr<MpvRenderContext> render_;
  std::shared_ptr<Parked> parked_;
  const void* holder_ = nullptr;
  bool handingOver_ = false;
  // The video is on the null output (or will be, once the jobs asked for
  // have run) until the next context.
  bool detached_ = false;
  std::function<void()> onLost_;
  GlRunner onContext_;
  ValueNotifier<std::optional<VideoRect>> videoRect_;
};

}  // namespace tandrel
