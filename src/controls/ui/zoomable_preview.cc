/*
 * Shows content that can be zoomed and panned by wheel, touchpad, middle button, Space with a
 * drag, or the chip's menu. The event handlers turn pointer positions into view coordinates and
 * pass them to zoom_, which holds the transform. Its onChange leads to showState, which updates
 * the chip and the grab layer, repaints the content and emits transformChanged_. The pointer
 * entering, moving over or leaving the view decides whether its hook is the active one in the
 * shared provider, and Space is passed on together with that state.
 */
#include "controls/ui/zoomable_preview.h"

#include <gtkmm.h>

#include <cmath>
#include <string>

#include "controls/active_zoomable_preview.h"
#include "controls/ui/app_shortcuts_scope.h"
#include "controls/ui/left_to_right.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/scroll_delta.h"
#include "core/main_loop.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

const auto kPointerEvents = Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK |
                            Gdk::BUTTON_RELEASE_MASK | Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK |
                            Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK |
                            Gdk::TOUCHPAD_GESTURE_MASK;

// Starts with the widget itself and climbs its parents; null when no preview is among them.
ZoomablePreview* previewAbove(Gtk::Widget* widget) {
  for (; widget; widget = widget->get_parent()) {
    if (auto* preview = dynamic_cast<ZoomablePreview*>(widget)) return preview;
  }
  return nullptr;
}

// Content drawn through the transform moves away from where its widgets
// are allocated, so any change inside a zoomed preview repaints it whole.
void repaintWholeWhenZoomed(GdkWindow* window, cairo_region_t* region) {
  gpointer data = nullptr;
  // The user data of a GDK window is the widget registered for it, from which the search for the
  // preview starts.
  gdk_window_get_user_data(window, &data);
  auto* preview = data ? previewAbove(Glib::wrap(GTK_WIDGET(data))) : nullptr;
  // Without zoom the drawing matches the allocations, so the region GDK asked for is enough.
  if (!preview || preview->transform().isIdentity()) return;
  const cairo_rectangle_int_t whole{0, 0, gdk_window_get_width(window),
                                    gdk_window_get_height(window)};
  cairo_region_union_rectangle(region, &whole);
}

// Draws its child scaled about the centre and moved by the preview's
// transform, clipped to its own allocation.
class TransformedContent : public Gtk::Bin {
 public:
  // Refers to the preview's own zoom state and reads it at each draw, so a new transform needs
  // only a redraw.
  explicit TransformedContent(const PreviewZoom& zoom) : zoom_(zoom) { set_has_window(false); }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    auto* child = get_child();
    if (!child) return false;
    const auto& t = zoom_.transform();
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    cr->save();
    cr->rectangle(0, 0, w, h);
    cr->clip();
    // Cairo applies the last call first: a point moves relative to the centre, is scaled, then
    // goes back with the offset added. In a width of 200 with scale 2 and offset 10, x 150 lands
    // at 100 + 10 + 2 * 50 = 210.
    cr->translate(w / 2 + t.offset.x, h / 2 + t.offset.y);
    cr->scale(t.scale, t.scale);
    cr->translate(-w / 2, -h / 2);
    propagate_draw(*child, cr);
    cr->restore();
    return false;
  }

  void on_realize() override {
    Gtk::Bin::on_realize();
    // The window exists only once the widget is realized, so the handler cannot be set in the
    // constructor.
    if (auto window = get_window()) {
      gdk_window_set_invalidate_handler(window->gobj(), &repaintWholeWhenZoomed);
    }
  }

 private:
  const PreviewZoom& zoom_;
};

// In grab mode: takes every press and drag over the view, with the grab
// cursor on its own window.
class GrabLayer : public Gtk::EventBox {
 public:
  GrabLayer() {
    set_above_child(true);
    add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    get_style_context()->add_class("preview-zoom-grab");
    // A show_all() on a parent must not reveal the layer, which would then take every press;
    // showState alone sets its visibility.
    set_no_show_all(true);
  }

  void setCursor(const char* name) {
    // Before realization there is no window to carry a cursor; on_realize sets the first one.
    if (!get_realized()) return;
    auto window = get_window();
    window->set_cursor(Gdk::Cursor::create(window->get_display(), name));
  }

 protected:
  void on_realize() override {
    Gtk::EventBox::on_realize();
    setCursor("grab");
  }
};

}  // namespace

ZoomablePreview::ZoomablePreview(Gtk::Widget* child, std::optional<ZoomSize> sourceSize,
                                 Gtk::Widget* glContent) {
  set_name("zoomable-preview");
  set_visible_window(false);
  set_hexpand(true);
  set_vexpand(true);
  add_events(kPointerEvents);
  zoom_.setSourceSize(sourceSize);
  // showState uses chipLabel_, grabLayer_ and content_, which are created further down, so nothing
  // before their creation may change zoom_.
  zoom_.onChange = [this] { showState(); };

  // These callbacks capture this; the destructor takes the hook out of the provider so that it is
  // not called there after the view is gone.
  hook_ = std::make_shared<ZoomablePreviewHook>();
  hook_->isIdentity = [this] { return zoom_.transform().isIdentity(); };
  hook_->isPanning = [this] { return zoom_.grabMode(); };
  hook_->setDeferredSpaceAction = [this](std::function<void()> action) {
    zoom_.setDeferredSpaceAction(std::move(action));
  };

  overlay_ = Gtk::manage(new Gtk::Overlay());
  // Overlay children get windows with the overlay's events, so pointer
  // events over the content reach this view.
  overlay_->add_events(kPointerEvents);
  // The GL content is the overlay's main child and not inside TransformedContent, so the Cairo
  // transform does not reach it. Without GL content an empty box fills its place.
  Gtk::Widget* base = glContent ? glContent : Gtk::manage(new Gtk::Box());
  base->add_events(kPointerEvents);
  overlay_->add(*base);
  auto* content = Gtk::manage(new TransformedContent(zoom_));
  if (child) content->add(*child);
  content_ = content;
  overlay_->add_overlay(*content);
  // Pointer events over empty parts of the content fall through to the GL
  // content below.
  overlay_->set_overlay_pass_through(*content, true);

  auto* grab = Gtk::manage(new GrabLayer());
  grabLayer_ = grab;
  grab->signal_button_press_event().connect([this](GdkEventButton* event) {
    if (event->button != 1) return false;
    grabLast_ = ZoomVector{event->x_root, event->y_root};
    return true;
  });
  grab->signal_motion_notify_event().connect([this, grab](GdkEventMotion* event) {
    // A drag needs a press seen by this layer and the button still held. Each step is measured
    // from the event before: a press at 100 and motions to 130 and 135 give 30 and 5.
    if (!grabLast_ || !(event->state & GDK_BUTTON1_MASK)) return false;
    const ZoomVector delta{event->x_root - grabLast_->x, event->y_root - grabLast_->y};
    grabLast_ = ZoomVector{event->x_root, event->y_root};
    grab->setCursor("grabbing");
    runGuarded([&] { zoom_.grabDrag(delta); });
    return true;
  });
  grab->signal_button_release_event().connect([this, grab](GdkEventButton* event) {
    if (event->button != 1) return false;
    grabLast_.reset();
    grab->setCursor("grab");
    return true;
  });
  overlay_->add_overlay(*grab);

  chip_ = Gtk::manage(new Gtk::Button());
  chip_->set_name("preview-zoom-chip");
  chip_->get_style_context()->add_class("preview-zoom-chip");
  chip_->set_halign(Gtk::ALIGN_END);
  chip_->set_valign(Gtk::ALIGN_END);
  chip_->set_margin_end(6);
  chip_->set_margin_bottom(6);
  // A focused button would take Space as a click, while Space switches grab mode here.
  chip_->set_can_focus(false);
  auto* chipRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
  chipRow->pack_start(*Gtk::manage(new MaterialIcon("zoom_in", 14, Rgba{1, 1, 1, 1})),
                      Gtk::PACK_SHRINK);
  chipLabel_ = Gtk::manage(new Gtk::Label());
  chipRow->pack_start(*chipLabel_, Gtk::PACK_SHRINK);
  chip_->add(*chipRow);
  const auto& texts = currentTexts();
  chip_->set_tooltip_text(texts.previewZoom() + "\n" + texts.previewZoomHint());
  chip_->signal_clicked().connect([this] { runGuarded([&] { openZoomMenu(); }); });
  // Added after the grab layer, so it lies above it and can still be clicked in grab mode.
  overlay_->add_overlay(*chip_);

  // Crossing events are not passed up: follow every window of the view the
  // pointer may leave it from (the chip sits on its edge).
  for (Gtk::Widget* tracked :
       {static_cast<Gtk::Widget*>(overlay_), base, static_cast<Gtk::Widget*>(chip_)}) {
    tracked->signal_enter_notify_event().connect(
        [this](GdkEventCrossing* event) { return crossing(event); }, false);
    tracked->signal_leave_notify_event().connect(
        [this](GdkEventCrossing* event) { return crossing(event); }, false);
  }
  signal_enter_notify_event().connect([this](GdkEventCrossing* event) { return crossing(event); },
                                      false);
  signal_leave_notify_event().connect([this](GdkEventCrossing* event) { return crossing(event); },
                                      false);
  // A cancelled middle-button drag forgets its pointer.
  signal_grab_broken_event().connect([this](GdkEventGrabBroken*) {
    zoom_.middleCancel();
    return false;
  });
  add(*overlay_);
  keepLeftToRight(*this);
  // Fills in the chip's text, which no change has set so far.
  showState();
}

ZoomablePreview::~ZoomablePreview() {
  // These handlers sit on the toplevel window, which can outlive the view.
  keyPress_.disconnect();
  keyRelease_.disconnect();
  activeZoomablePreviewProvider().clear(hook_.get());
}

bool ZoomablePreview::isActive() const {
  return activeZoomablePreviewProvider().get() == hook_.get();
}

void ZoomablePreview::setSourceSize(std::optional<ZoomSize> size) {
  zoom_.setSourceSize(size);
  showState();
}

void ZoomablePreview::showState() {
  const auto& texts = currentTexts();
  chipLabel_->set_text(zoom_.transform().isIdentity()
                           ? texts.zoomFit()
                           : std::to_string(zoom_.shownPercentage()) + "%");
  if (zoom_.grabMode() != grabLayer_->get_visible()) {
    grabLayer_->set_visible(zoom_.grabMode());
    // A change of mode ends any drag, so the next one does not start from an old position.
    grabLast_.reset();
  }
  content_->queue_draw();
  transformChanged_.emit();
}

void ZoomablePreview::openZoomMenu() {
  // The popup call returns while the menu is open, so the member keeps it alive; opening it again
  // replaces the previous menu.
  menu_ = std::make_unique<Gtk::Menu>();
  menu_->set_name("preview-zoom");
  const auto add = [this](const std::string& label, std::function<void()> choose) {
    auto* item = Gtk::manage(new Gtk::MenuItem(label));
    item->set_size_request(-1, 36);
    item->signal_activate().connect([choose = std::move(choose)] { runGuarded(choose); });
    menu_->append(*item);
  };
  add(currentTexts().zoomFit(), [this] { zoom_.chooseFit(); });
  for (const int percent : kPreviewZoomPercentages) {
    add(std::to_string(percent) + "%", [this, percent] { zoom_.choosePercentage(percent); });
  }
  menu_->attach_to_widget(*chip_);
  menu_->show_all();
  // The menu's bottom right corner meets the chip's top right corner, so it opens upwards from the
  // view's lower edge.
  menu_->popup_at_widget(chip_, Gdk::GRAVITY_NORTH_EAST, Gdk::GRAVITY_SOUTH_EAST, nullptr);
}

ZoomVector ZoomablePreview::localPoint(double xRoot, double yRoot) const {
  int ox = 0;
  int oy = 0;
  // A root x of 500 with the window at 300 and the view allocated at 40 gives 160.
  if (auto window = get_window()) window->get_origin(ox, oy);
  const auto a = get_allocation();
  // Without its own window the view is placed in its parent's.
  return {xRoot - ox - a.get_x(), yRoot - oy - a.get_y()};
}

void ZoomablePreview::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::EventBox::on_size_allocate(allocation);
  // Every allocation passes on the size and the scale factor, so zoom_ works with the current
  // view.
  zoom_.setViewSize({double(allocation.get_width()), double(allocation.get_height())});
  zoom_.setDevicePixelRatio(get_scale_factor());
}

bool ZoomablePreview::crossing(GdkEventCrossing* event) {
  if (event->type == GDK_ENTER_NOTIFY) {
    activeZoomablePreviewProvider().set(hook_);
    return false;
  }
  // Moving between the windows of the content is no leaving.
  const auto p = localPoint(event->x_root, event->y_root);
  const auto size = zoom_.viewSize();
  // The right and bottom edges are outside: in a width of 200, x 199 is inside and 200 is not.
  const bool inside = p.x >= 0 && p.y >= 0 && p.x < size.width && p.y < size.height;
  // In grab mode the view stays active even when the drag takes the pointer outside.
  if (!inside && !zoom_.grabMode()) activeZoomablePreviewProvider().clear(hook_.get());
  return false;
}

bool ZoomablePreview::on_scroll_event(GdkEventScroll* event) {
  bool taken = false;
  runGuarded([&] {
    const auto [dx, dy] = scrollDeltaPixels(*event);
    const auto point = localPoint(event->x_root, event->y_root);
    const bool control = (event->state & GDK_CONTROL_MASK) != 0;
    if (control) {
      taken = zoom_.scroll(point, dx, dy, true);
      return;
    }
    // A two-finger drag on a touchpad arrives as smooth scrolling: it pans
    // a zoomed preview, like a trackpad pan gesture.
    GdkDevice* source = gdk_event_get_source_device(reinterpret_cast<GdkEvent*>(event));
    if (event->direction != GDK_SCROLL_SMOOTH || !source ||
        gdk_device_get_source(source) != GDK_SOURCE_TOUCHPAD) {
      return;
    }
    const auto before = zoom_.transform();
    // Each scroll event is a whole gesture of its own with scale 1. The deltas are negated:
    // scrolling down by 20 moves the content up by 20.
    zoom_.gestureStart(point);
    zoom_.gestureUpdate(1, {-dx, -dy});
    // A preview that is already zoomed takes the scroll even if it could not move, so the widgets
    // around it do not scroll at its edge. An unzoomed one that did not change lets it pass.
    taken = !(zoom_.transform() == before) || !before.isIdentity();
  });
  return taken || Gtk::EventBox::on_scroll_event(event);
}

void ZoomablePreview::trackpadGestureBegin(ZoomVector point) {
  pinchPan_ = {};
  zoom_.gestureStart(point);
}

void ZoomablePreview::trackpadGestureUpdate(double scale, ZoomVector pan) {
  zoom_.gestureUpdate(scale, pan);
}

bool ZoomablePreview::on_event(GdkEvent* event) {
  // GTK has no separate handler for pinches, so they are picked out of the general event handler;
  // all other types go on to their usual ones.
  if (event->type != GDK_TOUCHPAD_PINCH) return Gtk::EventBox::on_event(event);
  runGuarded([&] {
    const auto& pinch = event->touchpad_pinch;
    switch (pinch.phase) {
      case GDK_TOUCHPAD_GESTURE_PHASE_BEGIN:
        trackpadGestureBegin(localPoint(pinch.x_root, pinch.y_root));
        break;
      case GDK_TOUCHPAD_GESTURE_PHASE_UPDATE:
        // GDK reports the movement since the last event but the scale since the gesture began. The
        // movement is therefore summed: steps of 3 and 4 are passed as 3 and 7.
        pinchPan_.x += pinch.dx;
        pinchPan_.y += pinch.dy;
        trackpadGestureUpdate(pinch.scale, pinchPan_);
        break;
      default:
        break;
    }
  });
  return true;
}

bool ZoomablePreview::on_button_press_event(GdkEventButton* event) {
  if (event->button != 2) return Gtk::EventBox::on_button_press_event(event);
  // The device's address serves only as a number that tells pointers apart; move and release must
  // convert it the same way.
  zoom_.middlePress(reinterpret_cast<std::size_t>(event->device));
  middleLast_ = {event->x_root, event->y_root};
  return true;
}

bool ZoomablePreview::on_motion_notify_event(GdkEventMotion* event) {
  // Motion activates the view too, for a pointer that is over it while another preview, or none,
  // is the active one.
  if (!isActive()) activeZoomablePreviewProvider().set(hook_);
  if (!zoom_.middlePanning()) return Gtk::EventBox::on_motion_notify_event(event);
  const ZoomVector delta{event->x_root - middleLast_.x, event->y_root - middleLast_.y};
  // Stored before the move is tried, so a movement that is not taken is not counted again in the
  // next event.
  middleLast_ = {event->x_root, event->y_root};
  bool moved = false;
  runGuarded(
      [&] { moved = zoom_.middleMove(reinterpret_cast<std::size_t>(event->device), delta); });
  return moved || Gtk::EventBox::on_motion_notify_event(event);
}

bool ZoomablePreview::on_button_release_event(GdkEventButton* event) {
  if (event->button != 2) return Gtk::EventBox::on_button_release_event(event);
  zoom_.middleRelease(reinterpret_cast<std::size_t>(event->device));
  return true;
}

void ZoomablePreview::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::EventBox::on_hierarchy_changed(previousToplevel);
  // The view may have moved to another window, so the old window's handlers go first; otherwise
  // Space there would still reach this view.
  keyPress_.disconnect();
  keyRelease_.disconnect();
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  // get_toplevel() returns the topmost parent, which is no window while the view is outside one;
  // then no keys are followed.
  if (!window) return;
  // Before the window hands the key to its focus widget, so grab mode is on
  // when the shortcut dispatch sees Space; the key is never consumed.
  keyPress_ = window->signal_key_press_event().connect(
      [this](GdkEventKey* event) { return onKey(event, true); }, false);
  keyRelease_ = window->signal_key_release_event().connect(
      [this](GdkEventKey* event) { return onKey(event, false); }, false);
}

bool ZoomablePreview::onKey(GdkEventKey* event, bool press) {
  if (event->keyval != GDK_KEY_space && event->keyval != GDK_KEY_KP_Space) return false;
  runGuarded([&] {
    if (press) {
      zoom_.spacePressed(isActive(), isTextInputFocused(*this));
    } else {
      // The release is passed on without asking whether the view is still active, as the pointer
      // may have left since the press.
      zoom_.spaceReleased();
    }
  });
  return false;
}

}  // namespace tandrel
