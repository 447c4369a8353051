#pragma once

#include <gdk/gdk.h>

#include <functional>

namespace Gtk {
class Menu;
class Widget;
}  // namespace Gtk

namespace tandrel {

// The small menu of a library item: add and delete. The anchor takes the
// keyboard focus first. It opens at the pointer of the event, or under the
// anchor without one; "add" is there only with an add action. A choice runs
// once the menu has closed and only while the anchor still exists. The menu
// belongs to the anchor (one per anchor, refilled on each opening).
Gtk::Menu* showAddDeleteMenu(Gtk::Widget& anchor, const GdkEvent* event, std::function<void()> add,
                             std::function<void()> remove);

}  // namespace tandrel
