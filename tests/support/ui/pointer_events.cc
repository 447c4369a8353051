/*
 * Builds GDK events by hand and passes them straight to gtk_main_do_event(), so the real pointer
 * never moves and no event waits in a queue. For pointer events target() turns widget coordinates
 * into a GDK window with local and root positions; presses, releases and motions then share
 * send(), while scrolls and crossings fill in their own event. A press stores its window in grab_,
 * and motions and releases go there until a release clears it, so a drag needs a press first. Key
 * and focus events go directly to the given toplevel's window with the seat's keyboard as their
 * device.
 */
#include "support/ui/pointer_events.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <stdexcept>

namespace tandrel::testing {
namespace {

// The deepest visible child window of window containing (x, y), which are
// relative to window; x and y become relative to the window returned.
GdkWindow* deepestAt(GdkWindow* window, double& x, double& y) {
  // GDK lists children topmost first, so the first hit is the one on top where siblings overlap.
  // The point then moves into that child's coordinates: (30, 12) over a child at (20, 10) becomes
  // (10, 2).
  for (GList* l = gdk_window_peek_children(window); l; l = l->next) {
    auto* child = GDK_WINDOW(l->data);
    if (!gdk_window_is_visible(child)) continue;
    int cx = 0;
    int cy = 0;
    gdk_window_get_position(child, &cx, &cy);
    const int w = gdk_window_get_width(child);
    const int h = gdk_window_get_height(child);
    // Right and bottom edges are exclusive, so a point on the border of two adjacent children
    // belongs to just one.
    if (x >= cx && y >= cy && x < cx + w && y < cy + h) {
      x -= cx;
      y -= cy;
      return deepestAt(child, x, y);
    }
  }
  return window;
}

GdkDevice* pointer() {
  return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
}

}  // namespace

GdkWindow* PointerEvents::target(double x, double y, double& localX, double& localY, double& rootX,
                                 double& rootY) {
  auto* top = widget_.get_toplevel();
  int tx = 0;
  int ty = 0;
  // The translation takes whole pixels only. The fraction cut off here is added back below: x =
  // 10.75 that translates to 110 gives localX = 110.75.
  if (!widget_.translate_coordinates(*top, static_cast<int>(x), static_cast<int>(y), tx, ty)) {
    throw std::runtime_error("the widget is not shown in a window");
  }
  GdkWindow* topWindow = top->get_window()->gobj();
  localX = tx + (x - static_cast<int>(x));
  localY = ty + (y - static_cast<int>(y));
  int ox = 0;
  int oy = 0;
  gdk_window_get_origin(topWindow, &ox, &oy);
  // Root positions are worked out while localX and localY are still relative to the toplevel;
  // deepestAt overwrites both.
  rootX = ox + localX;
  rootY = oy + localY;
  return deepestAt(topWindow, localX, localY);
}

void PointerEvents::send(GdkEventType type, double x, double y, guint32 timeMs, guint button) {
  double lx = 0;
  double ly = 0;
  double rx = 0;
  double ry = 0;
  GdkWindow* window = target(x, y, lx, ly, rx, ry);
  // Without a stored press these go to the deepest window under the point, like a press.
  if (type == GDK_BUTTON_RELEASE || type == GDK_MOTION_NOTIFY) {
    if (grab_) {
      // Coordinates relative to the grabbing window.
      int ox = 0;
      int oy = 0;
      gdk_window_get_origin(grab_, &ox, &oy);
      // The point may lie outside the grabbing window, which gives coordinates below zero or
      // beyond its size: root x 90 with the window's origin at 100 gives -10.
      lx = rx - ox;
      ly = ry - oy;
      window = grab_;
    }
  }
  GdkEvent* event = gdk_event_new(type);
  if (type == GDK_MOTION_NOTIFY) {
    // gdk_event_free() drops a reference to the window, so the event needs one of its own.
    event->motion.window = GDK_WINDOW(g_object_ref(window));
    event->motion.send_event = TRUE;
    event->motion.time = timeMs;
    event->motion.x = lx;
    event->motion.y = ly;
    event->motion.x_root = rx;
    event->motion.y_root = ry;
    event->motion.state = GDK_BUTTON1_MASK | modifiers_;
  } else {
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.send_event = TRUE;
    event->button.time = timeMs;
    event->button.x = lx;
    event->button.y = ly;
    event->button.x_root = rx;
    event->button.y_root = ry;
    event->button.button = button;
    // The state describes the buttons just before the event: a press carries only the modifiers,
    // while a release still shows button 1 as down.
    event->button.state = (type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0) | modifiers_;
  }
  // GTK tracks grabs and pointer state per device, so the event has to name one.
  gdk_event_set_device(event, pointer());
  gdk_event_set_source_device(event, pointer());
  // Stored before dispatch, so a motion or release sent from within a press handler already
  // follows the grab. The pointer holds no reference: the window has to live until the release.
  if (type == GDK_BUTTON_PRESS) grab_ = window;
  gtk_main_do_event(event);
  gdk_event_free(event);
  if (type == GDK_BUTTON_RELEASE) grab_ = nullptr;
}

void PointerEvents::press(double x, double y, guint32 timeMs, guint button) {
  send(GDK_BUTTON_PRESS, x, y, timeMs, button);
}

void PointerEvents::release(double x, double y, guint32 timeMs, guint button) {
  send(GDK_BUTTON_RELEASE, x, y, timeMs, button);
}

void PointerEvents::drag(double x, double y, guint32 timeMs) {
  // The 0 goes unused, since a motion event has no button field.
  send(GDK_MOTION_NOTIFY, x, y, timeMs, 0);
}

// Neither grab_ nor modifiers_ plays a part here: the event goes to the window under the point and
// carries only the state passed in.
void PointerEvents::scroll(double x, double y, double dx, double dy, guint state) {
  double lx = 0;
  double ly = 0;
  double rx = 0;
  double ry = 0;
  GdkWindow* window = target(x, y, lx, ly, rx, ry);
  GdkEvent* event = gdk_event_new(GDK_SCROLL);
  event->scroll.window = GDK_WINDOW(g_object_ref(window));
  event->scroll.send_event = TRUE;
  event->scroll.time = GDK_CURRENT_TIME;
  event->scroll.x = lx;
  event->scroll.y = ly;
  event->scroll.x_root = rx;
  event->scroll.y_root = ry;
  // Handlers read the deltas only for the smooth direction; the others stand for whole wheel
  // steps.
  event->scroll.direction = GDK_SCROLL_SMOOTH;
  event->scroll.delta_x = dx;
  event->scroll.delta_y = dy;
  event->scroll.state = state;
  gdk_event_set_device(event, pointer());
  gdk_event_set_source_device(event, pointer());
  gtk_main_do_event(event);
  gdk_event_free(event);
}

void PointerEvents::cross(double x, double y, bool enter, double dx, double dy) {
  double lx = 0;
  double ly = 0;
  double rx = 0;
  double ry = 0;
  GdkWindow* window = target(x, y, lx, ly, rx, ry);
  GdkEvent* event = gdk_event_new(enter ? GDK_ENTER_NOTIFY : GDK_LEAVE_NOTIFY);
  event->crossing.window = GDK_WINDOW(g_object_ref(window));
  event->crossing.send_event = TRUE;
  event->crossing.time = GDK_CURRENT_TIME;
  // The window is chosen at (x, y), but the event reports the shifted point: leaving at local (5,
  // 5) with dx = 40 reports (45, 5), outside a window 30 wide.
  event->crossing.x = lx + dx;
  event->crossing.y = ly + dy;
  event->crossing.x_root = rx + dx;
  event->crossing.y_root = ry + dy;
  event->crossing.mode = GDK_CROSSING_NORMAL;
  event->crossing.detail = GDK_NOTIFY_NONLINEAR;
  gdk_event_set_device(event, pointer());
  gdk_event_set_source_device(event, pointer());
  gtk_main_do_event(event);
  gdk_event_free(event);
}

// The window has to be realized, since get_window() has nothing to return before that. No key
// release follows.
void pressKey(Gtk::Window& window, guint keyval, GdkModifierType state) {
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  event->key.state = state;
  gdk_event_set_device(
      event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

// Makes a round trip to the server, so it needs the X11 backend and a toplevel that is already
// realized.
guint32 serverTime(Gtk::Widget& realized) {
  return gdk_x11_get_server_time(realized.get_toplevel()->get_window()->gobj());
}

namespace {

// The X server's own input focus stays as it is; GTK's handling of the event is what updates the
// window's active state.
void changeFocus(Gtk::Window& window, bool in) {
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  event->focus_change.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
  event->focus_change.send_event = TRUE;
  event->focus_change.in = in ? TRUE : FALSE;
  gdk_event_set_device(
      event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

}  // namespace

void activateWindow(Gtk::Window& window) { changeFocus(window, true); }

void deactivateWindow(Gtk::Window& window) { changeFocus(window, false); }

}  // namespace tandrel::testing
