#pragma once

#include <gdk/gdk.h>

namespace Gtk {
class Widget;
}  // namespace Gtk

namespace tandrel::testing {

// Sends one pointer event of the default seat (primary button for presses
// and releases) to the widget's window, as the display would.
void sendPointer(Gtk::Widget& widget, GdkEventType type, double x, double y, guint state);

}  // namespace tandrel::testing
