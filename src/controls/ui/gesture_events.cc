/*
 * Helpers for pointer gestures that read GTK's drag setting and event state.
 */
#include "controls/ui/gesture_events.h"

#include <gtkmm/settings.h>

namespace tandrel {

int dragThreshold(Gtk::Widget& widget) {
  int threshold = 8;
  if (auto settings = Gtk::Settings::get_for_screen(widget.get_screen())) {
    // Replaces the 8 pixels used when the screen has no settings object.
    threshold = settings->property_gtk_dnd_drag_threshold().get_value();
  }
  return threshold;
}

GdkModifierType gestureModifiers(const Glib::RefPtr<Gtk::GestureSingle>& gesture) {
  // Stays zero, meaning no modifiers, when the gesture has no event.
  GdkModifierType state{};
  const GdkEvent* event = gesture->get_last_event(gesture->get_current_sequence());
  if (event) gdk_event_get_state(event, &state);
  return state;
}

}  // namespace tandrel
