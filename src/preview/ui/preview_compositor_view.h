#pragma once

#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/overlay.h>

#include <memory>

#include "controls/preview_zoom.h"
#include "preview/preview_compositor.h"

namespace tandrel {

class CanvasEditLayer;
class GradePreviews;
class PictureCache;
class PreviewCanvasArea;

// The compositor's widgets: the GL area that draws the canvas layers
// clipped to the canvas, and above it one overlay (left to right whatever
// the language) holding, bottom first, the caption painter, the comparison
// still, the on-canvas editing layer and the colour-pick catcher. The
// preview zoom hosts both (the GL area as its GL content) and hands its
// transform over with setZoom. Main thread only.
class PreviewCompositorView {
 public:
  PreviewCompositorView();
  ~PreviewCompositorView();
  PreviewCompositorView(const PreviewCompositorView&) = delete;
  PreviewCompositorView& operator=(const PreviewCompositorView&) = delete;

  // A new build: every layer follows these inputs. A compositor without a
  // picture cache uses the view's own.
  void setCompositor(PreviewCompositor compositor);
  void setZoom(const PreviewZoomTransform& zoom);

  PreviewCanvasArea& canvasArea() { return *canvasArea_; }
  Gtk::Overlay& overlay() { return overlay_; }
  CanvasEditLayer& editLayer() { return *editLayer_; }
  // Shown only while the colour studio is open in pick mode.
  Gtk::EventBox& pickCatcher() { return pickCatcher_; }
  Gtk::DrawingArea& compareStill() { return compareStill_; }
  // The pictures the scene shows; a decode that ends redraws the canvas.
  PictureCache& pictures() { return *pictures_; }
  // The grade previews' states: "timeline" and one per graded segment still
  // in the reel; an install of LUT images redraws the canvas.
  GradePreviews& gradePreviews() { return *gradePreviews_; }
  // Where the canvas lies in the compositor's box at its present size.
  PreviewCompositor::Geometry geometry() const;

 private:
  void layOut();
  bool onPickReleased(GdkEventButton* event);

  std::unique_ptr<PictureCache> pictures_;
  std::unique_ptr<GradePreviews> gradePreviews_;
  PreviewCompositor compositor_;
  PreviewZoomTransform zoom_;
  PreviewCanvasArea* canvasArea_ = nullptr;  // managed
  Gtk::Overlay overlay_;
  Gtk::DrawingArea base_;
  Gtk::DrawingArea captions_;
  Gtk::DrawingArea compareStill_;
  CanvasEditLayer* editLayer_ = nullptr;  // managed
  Gtk::EventBox pickCatcher_;
};

}  // namespace tandrel
