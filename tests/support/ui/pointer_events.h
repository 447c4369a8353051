#pragma once

#include <gdk/gdk.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

namespace tandrel::testing {

// Synthetic pointer events with chosen times, delivered through the main
// loop's event handling to the deepest window under the point, as the X
// server would. Positions are in the widget's coordinates; times in ms.
class PointerEvents {
 public:
  explicit PointerEvents(Gtk::Widget& widget) : widget_(widget) {}

  void press(double x, double y, guint32 timeMs, guint button = 1);
  // Goes to the window of the last press (the implicit grab).
  void release(double x, double y, guint32 timeMs, guint button = 1);
  // Motion with the first button held.
  void drag(double x, double y, guint32 timeMs);
  // A smooth scroll at the point, deltas in scroll units (one wheel step is
  // 1), with the modifier state (GdkModifierType bits).
  void scroll(double x, double y, double dx, double dy, guint state = 0);
  // The pointer entering or leaving the deepest window at the point; the
  // pointer itself is (dx, dy) away from it (where it went when leaving).
  void cross(double x, double y, bool enter, double dx = 0, double dy = 0);
  // Modifier keys (GdkModifierType bits) held from now on in presses,
  // releases and motions.
  void setModifiers(guint state) { modifiers_ = state; }
  void click(double x, double y, guint32 timeMs) {
    press(x, y, timeMs);
    release(x, y, timeMs + 20);
  }

 private:
  GdkWindow* target(double x, double y, double& localX, double& localY, double& rootX,
                    double& rootY);
  void send(GdkEventType type, double x, double y, guint32 timeMs, guint button);

  Gtk::Widget& widget_;
  GdkWindow* grab_ = nullptr;
  guint modifiers_ = 0;
};

// Sends a key press to the window's focus widget.
void pressKey(Gtk::Window& window, guint keyval, GdkModifierType state = GdkModifierType(0));

// The X server's time now: events stamped with it may start pointer grabs
// (a menu popped up from a click), which the server refuses for older times.
guint32 serverTime(Gtk::Widget& realized);

// Makes the window the active toplevel (no window manager runs under Xvfb),
// so its focus widget has the keyboard focus and loses it again.
void activateWindow(Gtk::Window& window);
// The window loses the keyboard focus, as when another window is activated.
void deactivateWindow(Gtk::Window& window);

}  // namespace tandrel::testing
