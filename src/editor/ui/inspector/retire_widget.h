#pragma once

namespace Gtk {
class Widget;
}

namespace tandrel {

// Takes a managed widget out of view now and deletes it on the next idle,
// unless its parent went first. For views replaced from inside a controller
// notification: the controller calls every listener of the round, so one
// registered by the old view must still find it.
void retireWidget(Gtk::Widget* widget);

}  // namespace tandrel
