#pragma once

#include <gtkmm/glarea.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/listener_list.h"
#include "core/notifier.h"
#include "preview/preview_scene.h"
#include "preview/shader_program_loader.h"

namespace tandrel {

class SceneRenderer;
class VideoTextures;

// Draws a preview scene with OpenGL. The scene is made for the area's size
// in logical pixels and drawn at the device pixel ratio. A frame is drawn
// whenever a video of the scene has a new one (libmpv's update callback).
// Idle is inhibited while one of the watched players plays and the area is
// shown. It compiles shader programs for the scene builders; asked before
// it is realized, it answers once it is. Main thread only.
class PreviewCanvasArea : public Gtk::GLArea, public ShaderProgramLoader {
 public:
  using SceneBuilder = std::function<SceneNodePtr(CanvasSize)>;

  PreviewCanvasArea();
  ~PreviewCanvasArea() override;

  void setScene(SceneBuilder build);
  // Asks for a frame with the scene built again.
  void redraw() { queue_render(); }
  void inhibitIdleWhile(ValueNotifier<bool>& playing);

  void loadShaderProgram(ShaderPool pool, const std::string& asset,
                         std::function<void(bool loaded)> done) override;

  // Video frames rendered into textures (for tests and diagnostics).
  int framesRendered() const;
  bool holdsVideo(const VideoOutput* output) const;

 protected:
  void on_parent_changed(Gtk::Widget* previous) override;
  void on_realize() override;
  void on_unrealize() override;
  void on_map() override;
  void on_unmap() override;
  bool on_render(const Glib::RefPtr<Gdk::GLContext>& context) override;

 private:
  SceneNodePtr currentScene() const;
  void updateIdleInhibit();
  // Makes the area child-visible in a main-loop turn after its parent was
  // mapped, once.
  void showAfterParent();
  // Compiles what was asked for before the renderer existed.
  void answerShaderLoads();

  struct ShaderLoad {
    ShaderPool pool;
    std::string asset;
    std::function<void(bool)> done;
  };

  SceneBuilder build_;
  std::unique_ptr<SceneRenderer> renderer_;
  std::unique_ptr<VideoTextures> videos_;
  std::vector<ValueNotifier<bool>*> playing_;
  std::vector<Subscription> playingWatches_;
  unsigned inhibitCookie_ = 0;
  std::vector<ShaderLoad> shaderLoads_;
  // Compiles the first program, between realize and the first frame.
  sigc::connection firstProgram_;
  sigc::connection parentMapped_;
  sigc::connection showing_;
};

}  // namespace tandrel
