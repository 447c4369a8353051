/*
 * Stacks the editing and comparison layers above the preview canvas in one overlay and keeps them
 * on the same canvas rectangle. setCompositor and setZoom store the inputs; the scene builder and
 * the paint handlers read them each time they run, so a change shows only once a redraw is asked
 * for. The scene and the captions apply the zoom themselves, while the still and the pick catcher
 * are widgets that layOut puts at the unzoomed rectangle. The scene is sized by the canvas area,
 * the other layers by the overlay.
 */
#include "preview/ui/preview_compositor_view.h"

#include <gdkmm/cursor.h>
#include <gdkmm/window.h>

#include <limits>
#include <set>
#include <string>

#include "preview/node_grade_preview.h"
#include "preview/picture_cache.h"
#include "preview/ui/canvas_edit_layer.h"
#include "preview/ui/picture_file_decoder.h"
#include "preview/ui/preview_canvas_area.h"
#include "timeline/color_studio_controller.h"
#include "timeline/reel.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

namespace {

CanvasEditing::Inputs editInputsOf(const PreviewCompositor& compositor, const CanvasRect& canvas) {
  return {compositor.controller, compositor.timeMs, canvas, compositor.assets,
          compositor.onCanvasMenu};
}

// The picture of the studio's selected still, while it has one.
const RgbaImage* compareStillOf(const ColorStudioController* studio) {
  // The pointer returned below is borrowed from the studio's still, so callers use it at once and
  // don't keep it.
  if (!studio || !studio->selectedStill()) return nullptr;
  return studio->selectedStill()->image.get();
}

void placeOnCanvas(Gtk::Widget& widget, const CanvasRect& canvas) {
  widget.set_halign(Gtk::ALIGN_START);
  widget.set_valign(Gtk::ALIGN_START);
  // The casts drop fractions, each on its own: left 10.6 and width 100.6 give 10 and 100, so the
  // widget ends at 110, not 111.2.
  widget.set_margin_start(static_cast<int>(canvas.left));
  widget.set_margin_top(static_cast<int>(canvas.top));
  widget.set_size_request(static_cast<int>(canvas.width), static_cast<int>(canvas.height));
}

}  // namespace

PreviewCompositorView::PreviewCompositorView()
    : pictures_(std::make_unique<PictureCache>(decodePictureFile)),
      canvasArea_(Gtk::manage(new PreviewCanvasArea())),
      editLayer_(Gtk::manage(new CanvasEditLayer({}))) {
  // Made in the body, not the initializer list: members are initialized in declaration order, and
  // gradePreviews_ is declared before the canvasArea_ it is given.
  gradePreviews_ = std::make_unique<GradePreviews>(canvasArea_, [this] { canvasArea_->redraw(); });
  compositor_.pictures = pictures_.get();
  compositor_.gradePreviews = gradePreviews_.get();
  // The scene is built on every frame, so a frame picks the new picture up.
  pictures_->setOnChanged([this] { canvasArea_->redraw(); });
  overlay_.set_direction(Gtk::TEXT_DIR_LTR);
  canvasArea_->set_direction(Gtk::TEXT_DIR_LTR);
  overlay_.add(base_);
  // Captions and text overlays, drawn over the canvas under the zoom.
  overlay_.add_overlay(captions_);
  // Overlays stack in the order they are added, so the pick catcher, added last, gets the pointer
  // before the editing layer while it is visible.
  overlay_.add_overlay(compareStill_);
  overlay_.add_overlay(*editLayer_);
  overlay_.add_overlay(pickCatcher_);
  for (Gtk::Widget* layer :
       {static_cast<Gtk::Widget*>(&captions_), static_cast<Gtk::Widget*>(&compareStill_)}) {
    overlay_.set_overlay_pass_through(*layer, true);
  }
  pickCatcher_.set_visible_window(true);
  pickCatcher_.set_above_child(true);
  pickCatcher_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  // Returning true ends the press here, so it does not go on to parent widgets; the pick itself
  // happens on release.
  pickCatcher_.signal_button_press_event().connect([](GdkEventButton*) { return true; });
  pickCatcher_.signal_button_release_event().connect(
      sigc::mem_fun(*this, &PreviewCompositorView::onPickReleased));
  // A cursor belongs to the GDK window, which exists only once the widget is realized, and a new
  // realize makes a new window.
  pickCatcher_.signal_realize().connect([this] {
    pickCatcher_.get_window()->set_cursor(
        Gdk::Cursor::create(pickCatcher_.get_display(), Gdk::CROSSHAIR));
  });
  // An opaque catcher window would hide the canvas: it stays transparent.
  pickCatcher_.signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>&) { return true; });
  pickCatcher_.set_app_paintable(true);
  captions_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    if (!compositor_.controller) return true;
    const PreviewCompositor::Geometry g = geometry();
    const double width = overlay_.get_allocated_width();
    const double height = overlay_.get_allocated_height();
    // The scene's transform: zoomed about the view's centre, then moved.
    cr->translate(width / 2 + zoom_.offset.x, height / 2 + zoom_.offset.y);
    cr->scale(zoom_.scale, zoom_.scale);
    // Cairo applies the last call first. With width 800, scale 2, no offset and canvas.left 100,
    // the canvas's left edge lands at 400 + 2 * (-400 + 100) = -200.
    cr->translate(-width / 2 + g.canvas.left, -height / 2 + g.canvas.top);
    cr->rectangle(0, 0, g.canvas.width, g.canvas.height);
    // Clipped after the transform, so the clip is given in canvas units and grows and moves with
    // the zoom.
    cr->clip();
    compositor_.paintCaptions(cr->cobj(), {g.canvas.width, g.canvas.height});
    return true;
  });
  compareStill_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    const ColorStudioController* studio = compositor_.colorStudio;
    const RgbaImage* still = compareStillOf(studio);
    if (!still) return true;
    const CanvasRect canvas = geometry().canvas;
    // The widget already sits at the canvas's corner, so the still is painted from its own origin
    // without an offset.
    PreviewCompositor::compareOverlay(cr->cobj(), *still, {canvas.width, canvas.height},
                                      studio->splitPosition());
    return true;
  });
  canvasArea_->setScene([this](CanvasSize size) -> SceneNodePtr {
    if (!compositor_.controller) return nullptr;
    const PreviewCompositor::Geometry g = compositor_.geometryFor(size.width, size.height);
    const ZoomVector c{size.width / 2, size.height / 2};
    // The same transform as the captions' painter; the two must change together or captions drift
    // off the picture.
    const SceneAffine zoom = SceneAffine::translation(c.x + zoom_.offset.x, c.y + zoom_.offset.y) *
                             SceneAffine::scaling(zoom_.scale, zoom_.scale) *
                             SceneAffine::translation(-c.x + g.canvas.left, -c.y + g.canvas.top);
    SceneNodePtr scene =
        sceneNode(TransformNode{zoom, compositor_.build({g.canvas.width, g.canvas.height},
                                                        canvasArea_->get_scale_factor())});
    // States of segments that left the reel go.
    std::set<std::string> kept{kTimelineGradeKey};
    for (const ReelSegment& segment : compositor_.controller->reel().segments) {
      kept.insert(segment.id);
    }
    // Retained after the build, with the ids of the reel as it is now; the timeline's own key is
    // in the set even when the reel is empty.
    gradePreviews_->retain(kept);
    return scene;
  });
  overlay_.signal_size_allocate().connect([this](Gtk::Allocation&) { layOut(); });
  overlay_.show_all();
  // Hidden after show_all, which would show them again; from here layOut decides when they are
  // visible.
  pickCatcher_.hide();
  compareStill_.hide();
}

// Defined here because the unique_ptr members need the complete types, which the header only
// declares.
PreviewCompositorView::~PreviewCompositorView() = default;

PreviewCompositor::Geometry PreviewCompositorView::geometry() const {
  const double width = overlay_.get_allocated_width();
  const double height = overlay_.get_allocated_height();
  // GTK reports a size of 1 before the first allocation, so 1 or less counts as unbounded on that
  // axis: 1 by 600 is asked for as infinity by 600.
  return compositor_.geometryFor(width > 1 ? width : std::numeric_limits<double>::infinity(),
                                 height > 1 ? height : std::numeric_limits<double>::infinity());
}

void PreviewCompositorView::setCompositor(PreviewCompositor compositor) {
  compositor_ = std::move(compositor);
  // The assignment above replaced the pointers the constructor had put in, so the view's own are
  // filled in again where the caller gave none.
  if (!compositor_.pictures) compositor_.pictures = pictures_.get();
  if (!compositor_.gradePreviews) compositor_.gradePreviews = gradePreviews_.get();
  layOut();
  canvasArea_->redraw();
  captions_.queue_draw();
}

void PreviewCompositorView::setZoom(const PreviewZoomTransform& zoom) {
  zoom_ = zoom;
  // No layOut is needed for a zoom: the canvas rectangle stays as it was, and onPickReleased
  // accounts for the zoom when it maps the point.
  editLayer_->setZoom(zoom);
  canvasArea_->redraw();
  captions_.queue_draw();
}

void PreviewCompositorView::layOut() {
  if (!compositor_.controller) return;
  const CanvasRect canvas = geometry().canvas;
  placeOnCanvas(compareStill_, canvas);
  placeOnCanvas(pickCatcher_, canvas);
  editLayer_->setInputs(editInputsOf(compositor_, canvas));
  const ColorStudioController* studio = compositor_.colorStudio;
  compareStill_.set_visible(compareStillOf(studio) != nullptr);
  pickCatcher_.set_visible(studio && studio->pickingColor());
  compareStill_.queue_draw();
}

bool PreviewCompositorView::onPickReleased(GdkEventButton* event) {
  if (event->button != 1 || !compositor_.onPickColor) return true;
  const PreviewCompositor::Geometry g = geometry();
  // The catcher takes events at its unzoomed place; the point the user
  // meant is the one shown there under the zoom.
  const CanvasPoint inBox{g.canvas.left + event->x, g.canvas.top + event->y};
  // The event is relative to the catcher, so the canvas's corner was added first: canvas.left 100
  // and event x 30 give 130 in the box.
  compositor_.onPickColor(pickPointAt(inBox, zoom_, g.box, g.canvas));
  return true;
}

}  // namespace tandrel
