#include "preview/ui/preview_canvas_area.h"

#include <epoxy/gl.h>
#include <gtkmm.h>

#include <algorithm>
#include <utility>

#include "core/logging.h"
#include "preview/ui/scene_renderer.h"
#include "preview/ui/video_textures.h"

namespace tandrel {

PreviewCanvasArea::PreviewCanvasArea() {
  set_required_version(3, 3);
  set_has_alpha(false);
  set_auto_render(false);
  set_hexpand(true);
  set_vexpand(true);
  // Mapped in a turn after its parent: see showAfterParent().
  set_child_visible(false);
}

void PreviewCanvasArea::on_parent_changed(Gtk::Widget* previous) {
  Gtk::GLArea::on_parent_changed(previous);
  parentMapped_.disconnect();
  Gtk::Widget* parent = get_parent();
  if (!parent || get_child_visible()) return;
  parentMapped_ = parent->signal_map().connect([this] { showAfterParent(); });
  if (parent->get_mapped()) showAfterParent();
}

void PreviewCanvasArea::showAfterParent() {
  // Realizing the area makes its GL context (tens of milliseconds on a
  // software renderer): a turn of its own rather than the one that shows
  // the page around it. A higher priority than drawing, so the area is
  // there in its window's next frame.
  if (showing_.connected()) return;
  showing_ = Glib::signal_idle().connect(
      [this] {
        parentMapped_.disconnect();
        set_child_visible(true);
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

PreviewCanvasArea::~PreviewCanvasArea() {
  // A managed area is deleted after its object was destroyed: nothing of
  // it may be asked then (on_unrealize already let go of the GL state).
  firstProgram_.disconnect();
  showing_.disconnect();
  parentMapped_.disconnect();
  if (!gobj()) return;
  if (get_realized() && (renderer_ || videos_)) {
    make_current();
    videos_.reset();
    renderer_.reset();
  }
  if (inhibitCookie_) {
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
      if (auto application = window->get_application()) application->uninhibit(inhibitCookie_);
    }
  }
}

void PreviewCanvasArea::setScene(SceneBuilder build) {
  build_ = std::move(build);
  queue_render();
}

SceneNodePtr PreviewCanvasArea::currentScene() const {
  if (!build_) return nullptr;
  return build_(
      {static_cast<double>(get_allocated_width()), static_cast<double>(get_allocated_height())});
}

void PreviewCanvasArea::on_realize() {
  Gtk::GLArea::on_realize();
  make_current();
  try {
    throw_if_error();
    renderer_ = std::make_unique<SceneRenderer>();
  } catch (const std::exception& error) {
    logger("Preview").warning(std::string("no OpenGL drawing for the preview: ") + error.what());
    answerShaderLoads();
    return;
  } catch (const Glib::Error& error) {
    logger("Preview").warning("no OpenGL context for the preview: " + std::string(error.what()));
    answerShaderLoads();
    return;
  }
  videos_ = std::make_unique<VideoTextures>([this] { make_current(); }, [this] { queue_render(); });
  renderer_->videoTexture = [this](VideoOutput* output) { return videos_->textureOf(output); };
  // Claims the videos at once, so they render from their first frame.
  videos_->show(currentScene(), get_scale_factor());
  answerShaderLoads();
  // The context's first program costs many times a later one on a software
  // renderer: compiled in a main-loop turn of its own, before the first
  // frame and apart from the turn that shows the area.
  firstProgram_ = Glib::signal_idle().connect(
      [this] {
        make_current();
        try {
          renderer_->compilePictureProgram();
        } catch (const std::exception& error) {
          // The frames that need it report it.
          logger("Preview").fine(std::string("picture program: ") + error.what());
        }
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

void PreviewCanvasArea::loadShaderProgram(ShaderPool pool, const std::string& asset,
                                          std::function<void(bool loaded)> done) {
  shaderLoads_.push_back({pool, asset, std::move(done)});
  if (get_realized()) answerShaderLoads();
}

void PreviewCanvasArea::answerShaderLoads() {
  if (shaderLoads_.empty()) return;
  if (renderer_) make_current();
  for (auto& load : std::exchange(shaderLoads_, {})) {
    // Without a renderer nothing can run a shader.
    const bool loaded = renderer_ && renderer_->hasShaderProgram(load.pool, load.asset);
    // Answered from the main loop, never inside the caller's own call.
    Glib::signal_idle().connect_once([done = std::move(load.done), loaded] { done(loaded); });
  }
}

void PreviewCanvasArea::on_unrealize() {
  firstProgram_.disconnect();
  make_current();
  videos_.reset();
  renderer_.reset();
  Gtk::GLArea::on_unrealize();
}

bool PreviewCanvasArea::on_render(const Glib::RefPtr<Gdk::GLContext>&) {
  GLint framebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  const int scale = get_scale_factor();
  const int width = get_allocated_width() * scale;
  const int height = get_allocated_height() * scale;
  if (!renderer_) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
  }
  const SceneNodePtr scene = currentScene();
  videos_->show(scene, scale);
  videos_->update();
  // The renderer sets again every piece of GL state it relies on, after
  // libmpv's drawing above.
  renderer_->draw(scene, static_cast<unsigned>(framebuffer), width, height, scale);
  return true;
}

int PreviewCanvasArea::framesRendered() const { return videos_ ? videos_->framesRendered() : 0; }

bool PreviewCanvasArea::holdsVideo(const VideoOutput* output) const {
  return videos_ && videos_->holds(output);
}

void PreviewCanvasArea::inhibitIdleWhile(ValueNotifier<bool>& playing) {
  playing_.push_back(&playing);
  playingWatches_.push_back(playing.listen([this] { updateIdleInhibit(); }));
  updateIdleInhibit();
}

void PreviewCanvasArea::on_map() {
  Gtk::GLArea::on_map();
  updateIdleInhibit();
}

void PreviewCanvasArea::on_unmap() {
  Gtk::GLArea::on_unmap();
  updateIdleInhibit();
}

void PreviewCanvasArea::updateIdleInhibit() {
  const bool wanted =
      get_mapped() && std::ranges::any_of(playing_, [](auto* playing) { return playing->state(); });
  if (wanted == (inhibitCookie_ != 0)) return;
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  auto application = window ? window->get_application() : Glib::RefPtr<Gtk::Application>();
  if (!application) return;
  if (wanted) {
    inhibitCookie_ = application->inhibit(*window, Gtk::APPLICATION_INHIBIT_IDLE, "");
  } else {
    application->uninhibit(inhibitCookie_);
    inhibitCookie_ = 0;
  }
}

}  // namespace tandrel
