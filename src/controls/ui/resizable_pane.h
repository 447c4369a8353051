#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturemultipress.h>

#include <memory>

#include "controls/pane_layout.h"

namespace tandrel {

class Container;

// A side panel or the timeline shown at a size the user drags with a 7 px
// handle on one edge (left: handle then content; right: content then handle;
// top: handle above). The size stays within the pane's bounds and 60 % of
// the window, is remembered per pane id in the container's PaneSizes while
// the application runs, and goes back to the default on a double click on
// the handle. It asks for its minimum size as minimum and the shown size as
// natural size; pack it without expanding.
class ResizablePane : public Gtk::Box {
 public:
  ResizablePane(tandrel::Container& container, PaneDefinition definition, Gtk::Widget& child);
  ~ResizablePane() override;

  const PaneLayout& layout() const { return layout_; }
  // The size shown in the current window.
  double shownSize() const;
  Gtk::EventBox& handle() { return handle_; }

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void on_hierarchy_changed(Gtk::Widget* previous) override;

 private:
  bool horizontal() const { return layout_.definition().edge != PaneEdge::top; }
  void windowSize(double& width, double& height) const;
  void onDragUpdate(double offsetX, double offsetY);

  std::shared_ptr<PaneSizes> sizes_;
  PaneLayout layout_;
  Gtk::EventBox handle_;
  Glib::RefPtr<Gtk::GestureDrag> drag_;
  Glib::RefPtr<Gtk::GestureMultiPress> clicks_;
  double lastOffset_ = 0;
  // The size last reported to the layout.
  mutable double lastShown_ = -1;
  sigc::connection windowResized_;
};

}  // namespace tandrel
