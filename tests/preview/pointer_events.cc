/*
 * Builds a GDK motion or button event by hand and passes it straight to GTK's event handling,
 * without the event queue. The widget must already have a window.
 */
#include "pointer_events.h"

#include <gdkmm/window.h>
#include <gtkmm/widget.h>

namespace tandrel::testing {

void sendPointer(Gtk::Widget& widget, GdkEventType type, double x, double y, guint state) {
  GdkWindow* window = widget.get_window()->gobj();
  GdkEvent* event = gdk_event_new(type);
  GdkDevice* pointer =
      gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  gdk_event_set_device(event, pointer);
  static guint32 time = 1;
  // Each event is 20 ms later than the last, across all callers.
  time += 20;
  if (type == GDK_MOTION_NOTIFY) {
    // The event owns this reference; gdk_event_free releases it.
    event->motion.window = GDK_WINDOW(g_object_ref(window));
    event->motion.x = x;
    event->motion.y = y;
    event->motion.state = state;
    event->motion.time = time;
  } else {
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.x = x;
    event->button.y = y;
    event->button.button = GDK_BUTTON_PRIMARY;
    event->button.state = state;
    event->button.time = time;
  }
  gtk_main_do_event(event);
  gdk_event_free(event);
}

}  // namespace tandrel::testing
