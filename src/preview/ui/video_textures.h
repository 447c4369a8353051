#pragma once

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "preview/ui/scene_renderer.h"

namespace tandrel {

class MpvRenderContext;

// The video pictures of the scenes one GL context draws. Each output shown
// is claimed once (libmpv allows one render context per core), so every
// draw of the same video, such as a split screen or a blurred fill behind
// it, samples one texture. A texture is sized to the largest box the video
// is drawn at, capped at the video's display size with its aspect (libmpv
// would letterbox into any other shape). Claims are kept until the output is
// claimed elsewhere or closed, or until releaseAll, so a video that leaves
// the scene and returns draws at once; its texture goes while it is away.
// Made with makeCurrent and onFrame, it claims for itself: main thread only,
// with the GL context current in every call except the ones marked. Made
// without, it is the GL side for a context on another thread: the owner
// claims on the main thread and hands each render context over with adopt;
// then every call is on the context's thread and none touches an output
// (the outputs are keys only).
class VideoTextures {
 public:
  // makeCurrent: makes the GL context current (called before a claim is let
  // go from outside a draw). onFrame: a shown video has a new frame (no GL).
  VideoTextures(std::function<void()> makeCurrent, std::function<void()> onFrame);
  VideoTextures();
  ~VideoTextures();
  VideoTextures(const VideoTextures&) = delete;
  VideoTextures& operator=(const VideoTextures&) = delete;

  // Claims the outputs of the scene's videos and sizes their textures.
  void show(const SceneNodePtr& scene, double devicePixelRatio);
  // Sizes the textures of the adopted outputs to wanted; frees the rest.
  void size(const std::map<VideoOutput*, TextureSize>& wanted);
  // The render context of an output claimed by the owner (made with this
  // texture set's context current).
  void adopt(VideoOutput* output, MpvRenderContext& render);
  // Forgets an adopted output, freeing its texture (not its render context).
  void forget(VideoOutput* output);
  // The woken outputs' contexts called mpv's update callback: each is
  // rendered again at the next update, whether or not mpv still offers its
  // frame as new (see the claiming form's frame handler). True when one of
  // them has a texture, so a frame is to be drawn.
  bool takeFrames(const std::set<VideoOutput*>& woken);
  // Renders every texture whose video has a new frame or a new size. GL
  // state is the caller's to set again afterwards (libmpv changes it).
  void update();
  // The texture of an output, for the renderer.
  SceneVideoTexture textureOf(VideoOutput* output) const;
  // Lets go of every claim and texture.
  void releaseAll();
  int framesRendered() const { return framesRendered_; }
  bool holds(const VideoOutput* output) const;

 private:
  struct Shown {
    MpvRenderContext* render = nullptr;  // owned by the output
    unsigned framebuffer = 0;
    unsigned texture = 0;
    int width = 0;
    int height = 0;
    bool stale = true;
  };

  void claim(VideoOutput* output);
  void sizeTexture(Shown& shown, TextureSize size);
  void letGo(VideoOutput* output);
  static void freeTexture(Shown& shown);

  const bool claims_;
  std::function<void()> makeCurrent_;
  std::function<void()> onFrame_;
  std::map<VideoOutput*, Shown, std::less<>> shown_;
  int framesRendered_ = 0;
};

// The texture each video of the scene wants: the largest box it is drawn at,
// fitted to its size once known. Reads the outputs: main thread.
std::map<VideoOutput*, TextureSize> wantedVideoTextures(const SceneNodePtr& scene,
                                                        double devicePixelRatio);

}  // namespace tandrel
