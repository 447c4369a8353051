/*
 * Passes pointer gestures on the canvas to CanvasEditing and paints the handles it reports. A
 * press is held back until it either moves past the drag threshold and is offered as a drag, or is
 * released and counts as a tap. Changes from the controller, the inputs, the layer size or a drag
 * go through rebuild, which replaces the painter and queues a redraw only when the picture
 * differs.
 */
#include "preview/ui/canvas_edit_layer.h"

#include <cmath>

#include "controls/ui/gesture_events.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

CanvasEditLayer::CanvasEditLayer(CanvasEditing::Inputs inputs) : editing_(std::move(inputs)) {
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON_MOTION_MASK |
             Gdk::POINTER_MOTION_MASK);
  drag_ = Gtk::GestureDrag::create(*this);
  drag_->set_button(GDK_BUTTON_PRIMARY);
  drag_->set_propagation_phase(Gtk::PHASE_BUBBLE);
  drag_->signal_drag_begin().connect(sigc::mem_fun(*this, &CanvasEditLayer::onDragBegin));
  drag_->signal_drag_update().connect(sigc::mem_fun(*this, &CanvasEditLayer::onDragUpdate));
  drag_->signal_drag_end().connect(sigc::mem_fun(*this, &CanvasEditLayer::onDragEnd));
  drag_->signal_cancel().connect([this](GdkEventSequence*) {
    // A cancelled press is no tap; a cancelled drag ends like a released one.
    pressTried_ = true;
    onDragEnd(0, 0);
  });
  secondary_ = Gtk::GestureMultiPress::create(*this);
  secondary_->set_button(GDK_BUTTON_SECONDARY);
  secondary_->set_propagation_phase(Gtk::PHASE_BUBBLE);
  secondary_->signal_released().connect(
      sigc::mem_fun(*this, &CanvasEditLayer::onSecondaryReleased));
  listen();
  painter_ = TransformHandlesPainter(editing_.overlayView());
}

// The listener captures this, so it must be removed before the layer goes.
CanvasEditLayer::~CanvasEditLayer() { unlisten(); }

void CanvasEditLayer::setInputs(CanvasEditing::Inputs inputs) {
  // The old controller is left before the inputs are replaced and the new one joined after,
  // because listen reads the controller from the inputs. An unchanged controller keeps its
  // listener.
  const bool sameController = inputs.controller == listenedTo_;
  if (!sameController) unlisten();
  editing_.setInputs(std::move(inputs));
  if (!sameController) listen();
  rebuild();
}

void CanvasEditLayer::listen() {
  listenedTo_ = editing_.inputs().controller;
  if (listenedTo_) listenerId_ = listenedTo_->addListener([this] { rebuild(); });
}

void CanvasEditLayer::unlisten() {
  if (listenedTo_) listenedTo_->removeListener(listenerId_);
  listenedTo_ = nullptr;
}

void CanvasEditLayer::rebuild() {
  TransformHandlesPainter next(editing_.overlayView());
  if (next.shouldRepaint(painter_)) {
    painter_ = std::move(next);
    queue_draw();
  }
}

void CanvasEditLayer::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::DrawingArea::on_size_allocate(allocation);
  // The size has to reach the editing state before the rebuild, which takes its overlay from
  // there.
  editing_.setLayerSize({double(allocation.get_width()), double(allocation.get_height())});
  rebuild();
}

bool CanvasEditLayer::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  painter_.paint(cr, {double(get_allocated_width()), double(get_allocated_height())});
  return false;
}

CanvasPoint CanvasEditLayer::contentPoint(double x, double y) const {
  const ZoomVector p =
      zoom_.unapply({x, y}, {double(get_allocated_width()), double(get_allocated_height())});
  return {p.x, p.y};
}

void CanvasEditLayer::onDragBegin(double x, double y) {
  // Both forms are kept: the view position is the base for later drag offsets, the content point
  // serves the drag start and the tap.
  pressView_ = {x, y};
  pressPoint_ = contentPoint(x, y);
  pressTried_ = false;
  dragging_ = false;
}

void CanvasEditLayer::onDragUpdate(double dx, double dy) {
  // A press is offered once. If beginDrag refuses it, later moves are ignored and the release is
  // not a tap either.
  if (!pressTried_) {
    if (std::hypot(dx, dy) < dragThreshold(*this)) return;
    pressTried_ = true;
    const GdkModifierType state = gestureModifiers(drag_);
    // The drag starts where the pointer went down.
    dragging_ = editing_.beginDrag(pressPoint_, (state & GDK_SHIFT_MASK) != 0,
                                   (state & GDK_MOD1_MASK) != 0);
  }
  if (!dragging_) return;
  // Offsets are relative to the press in layer coordinates, so they are added there first and the
  // sum is mapped through the zoom.
  editing_.updateDrag(contentPoint(pressView_.x + dx, pressView_.y + dy));
  rebuild();
}

void CanvasEditLayer::onDragEnd(double, double) {
  if (dragging_) {
    editing_.endDrag();
    dragging_ = false;
    rebuild();
  } else if (!pressTried_) {
    pressTried_ = true;
    editing_.selectAt(pressPoint_);
  }
}

void CanvasEditLayer::onSecondaryReleased(int, double x, double y) {
  // The menu needs root coordinates, and the layer's own stand in when the gesture has no event.
  double rootX = x, rootY = y;
  const GdkEvent* event = secondary_->get_last_event(secondary_->get_current_sequence());
  if (event) gdk_event_get_root_coords(event, &rootX, &rootY);
  editing_.openContextMenuAt(contentPoint(x, y), {rootX, rootY});
}

}  // namespace tandrel
