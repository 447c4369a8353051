#pragma once

#include <gtkmm/eventbox.h>
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <memory>
#include <optional>

#include "controls/preview_zoom.h"

namespace Gtk {
class Button;
class Label;
class Menu;
class Overlay;
}  // namespace Gtk

namespace tandrel {

struct ZoomablePreviewHook;

// Frames a preview and lets the user look closer: Control + scroll or a
// trackpad pinch zooms about the pointer, the chip in the bottom-right
// corner offers fit, 50, 100, 200 and 400 % (of source pixels), and the
// middle button, a two-finger trackpad drag or Space held over a zoomed
// preview (grab mode) pans. The child (GTK widgets) is drawn through the
// transform with Cairo and clipped to the view; GL content under it applies
// the transform in its own renderer (see signalTransformChanged). The
// content gets pointer events first. While the pointer is over it (or it is
// in grab mode) the preview is the application's active zoomable preview,
// which the shortcut dispatch asks before running Space. Main thread only.
class ZoomablePreview : public Gtk::EventBox {
 public:
  // The child and the GL content are managed (either may be null).
  explicit ZoomablePreview(Gtk::Widget* child, std::optional<ZoomSize> sourceSize = std::nullopt,
                           Gtk::Widget* glContent = nullptr);
  ~ZoomablePreview() override;

  void setSourceSize(std::optional<ZoomSize> size);
  PreviewZoom& zoom() { return zoom_; }
  const PreviewZoomTransform& transform() const { return zoom_.transform(); }
  // Emitted after each change of the transform.
  sigc::signal<void()>& signalTransformChanged() { return transformChanged_; }
  // Whether this preview is the active zoomable preview now.
  bool isActive() const;

  Gtk::Button& zoomChip() { return *chip_; }
  const Gtk::Label& zoomChipLabel() const { return *chipLabel_; }
  // The zoom menu last opened (built anew at each opening), else null.
  Gtk::Menu* zoomMenu() { return menu_.get(); }
  // The layer over the view that turns drags into pans in grab mode.
  Gtk::Widget& grabLayer() { return *grabLayer_; }

  // Trackpad pinch or pan with the gesture's totals (the toolkit's touchpad
  // events end here).
  void trackpadGestureBegin(ZoomVector point);
  void trackpadGestureUpdate(double scale, ZoomVector pan);

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_scroll_event(GdkEventScroll* event) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_event(GdkEvent* event) override;
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

 private:
  void showState();
  void openZoomMenu();
  // The point of an event in this view's coordinates, from its root
  // coordinates (events arrive from the content's windows).
  ZoomVector localPoint(double xRoot, double yRoot) const;
  bool crossing(GdkEventCrossing* event);
  bool onKey(GdkEventKey* event, bool press);

  PreviewZoom zoom_;
  std::shared_ptr<ZoomablePreviewHook> hook_;
  Gtk::Overlay* overlay_ = nullptr;
  Gtk::Widget* content_ = nullptr;
  Gtk::Widget* grabLayer_ = nullptr;
  Gtk::Button* chip_ = nullptr;
  Gtk::Label* chipLabel_ = nullptr;
  std::unique_ptr<Gtk::Menu> menu_;
  ZoomVector middleLast_;
  std::optional<ZoomVector> grabLast_;
  ZoomVector pinchPan_;
  sigc::connection keyPress_;
  sigc::connection keyRelease_;
  sigc::signal<void()> transformChanged_;
};

}  // namespace tandrel
