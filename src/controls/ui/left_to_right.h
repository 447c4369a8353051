#pragma once

namespace Gtk {
class Widget;
}

namespace tandrel {

// Sets the widget and every widget inside it left to right, so a right to
// left language does not turn them around (players, timelines, previews).
void keepLeftToRight(Gtk::Widget& widget);

}  // namespace tandrel
