#include "preview/ui/preview_canvas_area.h"

#include <cairo.h>
#include <gtkmm.h>
#include <mpv/render_gl.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "controls/ui/display_image.h"
#include "core/before_exit.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/work_cpu.h"
#include "preview/mpv_render_context.h"
#include "preview/ui/offscreen_gl.h"
#include "preview/ui/preview_render_thread.h"
#include "preview/ui/scene_renderer.h"
#include "preview/ui/video_textures.h"
#include "preview/video_output.h"

namespace tandrel {

PreviewCanvasArea::PreviewCanvasArea() {
  set_hexpand(true);
  set_vexpand(true);
  // Mapped in a turn after its parent: see showAfterParent().
  set_child_visible(false);
}

void PreviewCanvasArea::on_parent_changed(Gtk::Widget* previous) {
  Gtk::DrawingArea::on_parent_changed(previous);
  parentMapped_.disconnect();
  Gtk::Widget* parent = get_parent();
  if (!parent || get_child_visible()) return;
  parentMapped_ = parent->signal_map().connect([this] { showAfterParent(); });
  if (parent->get_mapped()) showAfterParent();
}

void PreviewCanvasArea::showAfterParent() {
  // Realizing the area starts its render thread: a turn of its own rather
  // than the one that shows the page around it. A higher priority than
  // drawing, so the area is there in its window's next frame.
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
  // A managed area is deleted after its object was destroyed: only what is
  // the area's own is let go then (the claims, the render thread).
  sending_.disconnect();
  showing_.disconnect();
  parentMapped_.disconnect();
  releaseVideos();
  // Does not wait for the thread's frame in flight.
  renderThread_.reset();
  if (!gobj()) return;
  if (inhibitCookie_) {
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
      if (auto application = window->get_application()) application->uninhibit(inhibitCookie_);
    }
  }
}

void PreviewCanvasArea::setScene(SceneBuilder build) {
  build_ = std::move(build);
  requestFrame();
}

void PreviewCanvasArea::redraw() { requestFrame(); }

SceneNodePtr PreviewCanvasArea::currentScene() const {
  if (!build_) return nullptr;
  return build_(
      {static_cast<double>(get_allocated_width()), static_cast<double>(get_allocated_height())});
}

void PreviewCanvasArea::on_realize() {
  Gtk::DrawingArea::on_realize();
  if (!renderThread_) {
    renderThread_ =
        std::make_unique<PreviewRenderThread>([this] { takeFrame(); }, [this] { requestFrame(); });
    // Tasks run once the thread has made its context: this one says so.
    renderThread_->post([alive = std::weak_ptr<bool>(alive_), this](PreviewRenderTools& tools) {
      postToMain([alive, this, hasGl = tools.renderer != nullptr] {
        if (!alive.lock()) return;
        ready_ = true;
        noGl_ = !hasGl;
        requestFrame();
      });
    });
  }
  answerShaderLoads();
  requestFrame();
}

void PreviewCanvasArea::loadShaderProgram(ShaderPool pool, const std::string& asset,
                                          std::function<void(bool loaded)> done) {
  shaderLoads_.push_back({pool, asset, std::move(done)});
  if (renderThread_) answerShaderLoads();
}

void PreviewCanvasArea::answerShaderLoads() {
  if (shaderLoads_.empty() || !renderThread_) return;
  renderThread_->post([alive = std::weak_ptr<bool>(alive_),
                       loads = std::exchange(shaderLoads_, {})](PreviewRenderTools& tools) mutable {
    for (auto& load : loads) {
      // Without a renderer nothing can run a shader.
      const bool loaded = tools.renderer && tools.renderer->hasShaderProgram(load.pool, load.asset);
      // Answered from the main loop, never inside the caller's own call.
      postToMain([alive, done = std::move(load.done), loaded] {
        if (alive.lock()) done(loaded);
      });
    }
  });
}

void PreviewCanvasArea::on_unrealize() {
  sending_.disconnect();
  releaseVideos();
  if (shownCopy_) giveBackDisplayImage(*this, std::move(shownCopy_));
  shownCopy_.clear();
  copied_.reset();
  Gtk::DrawingArea::on_unrealize();
}

void PreviewCanvasArea::requestFrame() {
  if (sending_.connected()) return;
  sending_ = Glib::signal_idle().connect(
      [this] {
        sendFrame();
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

void PreviewCanvasArea::sendFrame() {
  if (!renderThread_ || !get_mapped()) return;
  const WorkScope work(WorkKind::previewFrame);
  const int scale = get_scale_factor();
  PreviewFrameRequest request{.scene = currentScene(),
                              .width = get_allocated_width() * scale,
                              .height = get_allocated_height() * scale,
                              .scale = scale};
  if (ready_ && !noGl_) {
    request.videos = wantedVideoTextures(request.scene, scale);
    for (const auto& [output, size] : request.videos) {
      if (!claimed_.contains(output)) claim(output);
    }
  }
  renderThread_->draw(std::move(request));
}

void PreviewCanvasArea::takeFrame() {
  if (!renderThread_) return;
  const WorkScope work(WorkKind::previewFrame);
  if (auto frame = renderThread_->takeFrame()) {
    frame_ = std::move(frame);
    queue_draw();
  }
}

bool PreviewCanvasArea::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->set_source_rgb(0, 0, 0);
  cr->paint();
  if (!frame_) return true;
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  const double frameWidth = static_cast<double>(frame_->width) / frame_->scale;
  const double frameHeight = static_cast<double>(frame_->height) / frame_->scale;
  cairo_surface_t* shown = shownFrame();
  cairo_t* c = cr->cobj();
  cairo_save(c);
  // A frame for an older size is shown stretched until the new one comes.
  const bool stretched = frameWidth != width || frameHeight != height;
  if (stretched) cairo_scale(c, width / frameWidth, height / frameHeight);
  cairo_set_source_surface(c, shown, 0, 0);
  if (stretched) cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_BILINEAR);
  cairo_paint(c);
  cairo_restore(c);
  return true;
}

cairo_surface_t* PreviewCanvasArea::shownFrame() {
  // The render thread's frame is a plain image in memory: painted onto the
  // window, each draw would send all of it over the display's connection.
  // Copied once per frame into an image the window's system reads without
  // a transfer (on X11 a shared-memory image), laid over black as the
  // draw shows it, so every later draw of the same frame costs little.
  if (copied_ == frame_) return shownCopy_->cobj();
  const int scale = frame_->scale;
  if (!shownCopy_ || shownCopy_->get_width() != frame_->width ||
      shownCopy_->get_height() != frame_->height) {
    if (shownCopy_) giveBackDisplayImage(*this, std::move(shownCopy_));
    shownCopy_ = displayImage(*this, frame_->width / scale, frame_->height / scale, scale);
    if (shownCopy_->get_status() != CAIRO_STATUS_SUCCESS ||
        shownCopy_->get_width() != frame_->width || shownCopy_->get_height() != frame_->height) {
      shownCopy_.clear();
      return frame_->surface.get();
    }
  }
  cairo_t* copy = cairo_create(shownCopy_->cobj());
  cairo_set_source_rgb(copy, 0, 0, 0);
  cairo_paint(copy);
  cairo_set_source_surface(copy, frame_->surface.get(), 0, 0);
  cairo_paint(copy);
  cairo_destroy(copy);
  copied_ = frame_;
  return shownCopy_->cobj();
}

void PreviewCanvasArea::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::DrawingArea::on_size_allocate(allocation);
  requestFrame();
}

struct PreviewCanvasArea::MadeRenders {
  std::mutex mutex;
  // Guarded by mutex. Each is freed on the render thread, never here.
  std::map<VideoOutput*, std::unique_ptr<MpvRenderContext>> renders;
  // Guarded by mutex: the claim each output's context is to be made for;
  // a claim let go of before its task ran makes none.
  std::map<VideoOutput*, unsigned> claims;
  unsigned lastClaim = 0;

  unsigned startClaim(VideoOutput* output) {
    const std::lock_guard lock(mutex);
    return claims[output] = ++lastClaim;
  }
  bool stillWanted(VideoOutput* output, unsigned claim) {
    const std::lock_guard lock(mutex);
    auto found = claims.find(output);
    return found != claims.end() && found->second == claim;
  }
  void endClaim(VideoOutput* output) {
    const std::lock_guard lock(mutex);
    claims.erase(output);
  }

  std::unique_ptr<MpvRenderContext> take(VideoOutput* output) {
    const std::lock_guard lock(mutex);
    auto found = renders.find(output);
    if (found == renders.end()) return nullptr;
    auto render = std::move(found->second);
    renders.erase(found);
    return render;
  }
};

void PreviewCanvasArea::claim(VideoOutput* output) {
  if (!made_) made_ = std::make_shared<MadeRenders>();
  // Made on the render thread (mpv's GL set-up is slow on a software
  // renderer) while the main loop goes on, once the output's context before
  // has gone (on a worker, after mpv moved the video off it: mpv answers
  // late while it opens a file). The core outlives the claim, and the claim
  // ends (letGo) only after the output's jobs and this task, which then
  // makes nothing.
  auto make = [output, made = made_, claim = made_->startClaim(output),
               wake = renderThread_->videoWake(output), alive = std::weak_ptr<bool>(alive_),
               this](MpvCore& core, PreviewRenderTools& tools) {
    if (!made->stillWanted(output, claim)) return;
    mpv_opengl_init_params gl{&OffscreenGl::procAddress, nullptr};
    char api[] = MPV_RENDER_API_TYPE_OPENGL;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, api},
                                 {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    std::unique_ptr<MpvRenderContext> render;
    try {
      render = std::make_unique<MpvRenderContext>(core, params);
    } catch (const std::exception& error) {
      logger("Preview").warning(std::string("no video output: ") + error.what());
      return;
    }
    render->wakeOnAnyThread(wake);
    tools.videos->adopt(output, *render);
    {
      const std::lock_guard lock(made->mutex);
      made->renders[output] = std::move(render);
    }
    postToMain([alive, this, output] {
      if (alive.lock()) finishClaim(output);
    });
  };
  try {
    output->claimLater(
        this, [this, output] { letGo(output); },
        [thread = renderThread_.get()](const std::function<void()>& fn) {
          thread->call([&fn](PreviewRenderTools&) { fn(); });
        },
        [post = renderThread_->poster(), make = std::move(make)](MpvCore& core) {
          post([make, core = &core](PreviewRenderTools& tools) { make(*core, tools); });
        });
  } catch (const std::exception& error) {
    made_->endClaim(output);
    logger("Preview").warning(std::string("no video output: ") + error.what());
    return;
  }
  claimed_.insert(output);
}

void PreviewCanvasArea::finishClaim(VideoOutput* output) {
  if (!claimed_.contains(output)) return;  // let go of meanwhile, and freed
  auto render = made_->take(output);
  if (render && output->adopt(this, render)) {
    // The frame that asked for it was drawn before it came (it is made once
    // the output's context before has gone): the next makes its texture.
    requestFrame();
    return;
  }
  if (!render) return;
  // Not taken: freed where it was made.
  renderThread_->post([output, render = std::shared_ptr<MpvRenderContext>(std::move(render))](
                          PreviewRenderTools& tools) mutable {
    tools.videos->forget(output);
    render.reset();
  });
}

void PreviewCanvasArea::letGo(VideoOutput* output) {
  if (!claimed_.erase(output)) return;
  // A claim whose task has not started makes no context: the wait below is
  // for the frame or task in flight, not for mpv's GL set-up.
  made_->endClaim(output);
  // Waits for the frame in flight and for the claim's own task before it.
  const bool ran = renderThread_->call([output, made = made_](PreviewRenderTools& tools) {
    if (tools.videos) tools.videos->forget(output);
    // A context made but not handed over yet is freed here, with its GL
    // context current.
    if (made) made->take(output).reset();
  });
  // The thread has ended, and its GL context with it: a context made there
  // cannot be freed any more.
  if (!ran && made_) keepUnfreedUntilExit(made_->take(output).release());
  output->release(this);
}

void PreviewCanvasArea::releaseVideos() {
  while (!claimed_.empty()) letGo(*claimed_.begin());
}

int PreviewCanvasArea::framesRendered() const { return frame_ ? frame_->videoFrames : 0; }

bool PreviewCanvasArea::holdsVideo(const VideoOutput* output) const {
  return claimed_.contains(output);
}

void PreviewCanvasArea::inhibitIdleWhile(ValueNotifier<bool>& playing) {
  playing_.push_back(&playing);
  playingWatches_.push_back(playing.listen([this] { updateIdleInhibit(); }));
  updateIdleInhibit();
}

void PreviewCanvasArea::on_map() {
  Gtk::DrawingArea::on_map();
  updateIdleInhibit();
  requestFrame();
}

void PreviewCanvasArea::on_unmap() {
  Gtk::DrawingArea::on_unmap();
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
