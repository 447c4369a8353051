#pragma once

#include <cairomm/surface.h>
#include <gtkmm/drawingarea.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "core/listener_list.h"
#include "core/notifier.h"
#include "preview/preview_scene.h"
#include "preview/shader_program_loader.h"

namespace tandrel {

class MpvRenderContext;
class PreviewRenderThread;
struct PreviewFrame;

// Draws a preview scene. The scene is made for the area's size in logical
// pixels and drawn at the device pixel ratio by a render thread with its own
// OpenGL context (PreviewRenderThread); the area paints the newest finished
// frame with cairo, scaled to the area while a frame for an older size is
// all there is, black before the first. No OpenGL runs on the main thread, so
// the window keeps its partial repaints. A frame is drawn whenever a video of
// the scene has a new one (libmpv's update callback wakes the render thread,
// which asks the area for a scene). The area claims its scenes' videos on the
// main thread; their render contexts are made on the render thread and
// handed back (the main loop does not wait), and freed there while the main
// thread waits (at most a frame in flight). Idle is inhibited while one of the watched
// players plays and the area is shown. It compiles shader programs for the
// scene builders; asked before it is realized, it answers once it is. Main
// thread only.
class PreviewCanvasArea : public Gtk::DrawingArea, public ShaderProgramLoader {
 public:
  using SceneBuilder = std::function<SceneNodePtr(CanvasSize)>;

  PreviewCanvasArea();
  ~PreviewCanvasArea() override;

  void setScene(SceneBuilder build);
  // Asks for a frame with the scene built again.
  void redraw();
  void inhibitIdleWhile(ValueNotifier<bool>& playing);

  void loadShaderProgram(ShaderPool pool, const std::string& asset,
                         std::function<void(bool loaded)> done) override;

  // Video frames rendered into textures up to the newest frame the area
  // received (for tests and diagnostics).
  int framesRendered() const;
  bool holdsVideo(const VideoOutput* output) const;

 protected:
  void on_parent_changed(Gtk::Widget* previous) override;
  void on_realize() override;
  void on_unrealize() override;
  void on_map() override;
  void on_unmap() override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  SceneNodePtr currentScene() const;
  void updateIdleInhibit();
  // Makes the area child-visible in a main-loop turn after its parent was
  // mapped, once.
  void showAfterParent();
  // Asks the render thread what was asked before it ran.
  void answerShaderLoads();
  // Sends the scene to the render thread in a turn of its own (several asks
  // in one turn send one scene).
  void requestFrame();
  void sendFrame();
  void takeFrame();
  // The newest frame as the draw paints it (see the .cc).
  cairo_surface_t* shownFrame();
  void claim(VideoOutput* output);
  // Hands the render context made on the render thread to the output.
  void finishClaim(VideoOutput* output);
  // Ends the area's claim on output (its render context freed on the
  // render thread).
  void letGo(VideoOutput* output);
  void releaseVideos();

  struct ShaderLoad {
    ShaderPool pool;
    std::string asset;
    std::function<void(bool)> done;
  };

  SceneBuilder build_;
  std::unique_ptr<PreviewRenderThread> renderThread_;
  // True once a claim found no GL context on the render thread.
  bool noGl_ = false;
  // The render thread has made its context (or failed to): claims wait for it,
  // so the main loop never waits for the context.
  bool ready_ = false;
  std::set<VideoOutput*, std::less<>> claimed_;
  // Render contexts the render thread made, until the main thread hands each
  // to its output; guarded by its own mutex (.cc).
  struct MadeRenders;
  std::shared_ptr<MadeRenders> made_;
  std::shared_ptr<const PreviewFrame> frame_;
  // frame_ copied into an image of the window's kind, for copied_.
  Cairo::RefPtr<Cairo::ImageSurface> shownCopy_;
  std::shared_ptr<const PreviewFrame> copied_;
  std::vector<ValueNotifier<bool>*> playing_;
  std::vector<Subscription> playingWatches_;
  unsigned inhibitCookie_ = 0;
  std::vector<ShaderLoad> shaderLoads_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  sigc::connection sending_;
  sigc::connection parentMapped_;
  sigc::connection showing_;
};

}  // namespace tandrel
