#pragma once

#include <cairomm/refptr.h>

#include "preview/canvas_editing.h"

namespace Cairo {
class Context;
}

namespace tandrel {

// Draws over the whole editing layer: the selected item's frame with its
// corner handles and rotation handle, the snap guides of a move, the caption
// safe zone and the label of the value being changed.
class TransformHandlesPainter {
 public:
  explicit TransformHandlesPainter(CanvasOverlayView view = {}) : view_(std::move(view)) {}

  // size: the layer's size in pixels.
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, CanvasSize size) const;
  // True when anything drawn differs from what the old painter drew.
  bool shouldRepaint(const TransformHandlesPainter& old) const { return view_ != old.view_; }
  const CanvasOverlayView& view() const { return view_; }

 private:
  void paintFrame(const Cairo::RefPtr<Cairo::Context>& cr, const CanvasItemFrame& frame) const;
  void paintLabel(const Cairo::RefPtr<Cairo::Context>& cr, const CanvasItemFrame& frame,
                  const std::string& text) const;

  CanvasOverlayView view_;
};

}  // namespace tandrel
