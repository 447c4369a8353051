#pragma once

#include <gtkmm/gesturesingle.h>
#include <gtkmm/widget.h>

namespace tandrel {

// GTK's drag threshold for the widget's screen: how far the pointer moves
// with a button held before a press becomes a drag.
int dragThreshold(Gtk::Widget& widget);

// The modifier keys of the gesture's latest event.
GdkModifierType gestureModifiers(const Glib::RefPtr<Gtk::GestureSingle>& gesture);

}  // namespace tandrel
