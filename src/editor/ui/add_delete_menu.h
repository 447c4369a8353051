#pragma once

#include <gdk/gdk.h>

#include <functional>

namespace Gtk {
class Menu;
class Widget;
}  // namespace Gtk

namespace tandrel {

// The small menu of a library item: add and delete. It opens at the
// pointer of the event, or under the anchor without one; an absent action
// gives a disabled entry. A choice runs once the menu has closed. The menu
// belongs to the anchor (one per anchor, refilled on each opening).
Gtk::Menu* showAddDeleteMenu(Gtk::Widget& anchor, const GdkEvent* event, std::function<void()> add,
                             std::function<void()> remove);

}  // namespace tandrel
