#pragma once

#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturemultipress.h>

#include "controls/preview_zoom.h"
#include "preview/canvas_editing.h"
#include "preview/ui/transform_handles_painter.h"

namespace tandrel {

// The transparent layer the compositor stacks over the reel canvas: it paints
// the selected item's frame and handles and turns primary taps (on release),
// secondary taps and primary drags into edits through CanvasEditing. Its
// gestures never claim the pointer, so what lies beneath gets every event
// too. Rebuilds whenever the controller reports a change.
class CanvasEditLayer : public Gtk::DrawingArea {
 public:
  explicit CanvasEditLayer(CanvasEditing::Inputs inputs);
  ~CanvasEditLayer() override;

  // New inputs from the compositor's rebuild.
  void setInputs(CanvasEditing::Inputs inputs);
  // The preview's zoom: the layer is drawn through it but gets the pointer
  // at its unzoomed place, so pointer positions are mapped back through it.
  void setZoom(const PreviewZoomTransform& zoom) { zoom_ = zoom; }
  CanvasEditing& editing() { return editing_; }
  const TransformHandlesPainter& painter() const { return painter_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void listen();
  void unlisten();
  void rebuild();
  void onDragBegin(double x, double y);
  void onDragUpdate(double dx, double dy);
  void onDragEnd(double dx, double dy);
  void onSecondaryReleased(int presses, double x, double y);
  // The content point shown under a pointer position of the layer.
  CanvasPoint contentPoint(double x, double y) const;

  CanvasEditing editing_;
  TransformHandlesPainter painter_;
  Glib::RefPtr<Gtk::GestureDrag> drag_;
  Glib::RefPtr<Gtk::GestureMultiPress> secondary_;
  TimelineController* listenedTo_ = nullptr;
  uint64_t listenerId_ = 0;
  PreviewZoomTransform zoom_;
  CanvasPoint pressPoint_;   // content point
  CanvasPoint pressView_;    // where the pointer went down
  bool pressTried_ = false;  // the press has been offered as a drag start
  bool dragging_ = false;
};

}  // namespace tandrel
