#pragma once

#include <gdk/gdk.h>

#include <optional>
#include <vector>

#include "editor/selection_menu_hints.h"

namespace Gtk {
class Menu;
class Widget;
}  // namespace Gtk

namespace tandrel {

// Where a menu opens: at the pointer of the event, else at a point of the
// screen (a zero-size rectangle there), else under the anchor.
struct MenuPlace {
  const GdkEvent* event = nullptr;
  std::optional<GdkPoint> root;
};

// Fills the anchor's menu of that key with the rows (each opening builds
// them anew; the menu itself is made once per anchor and goes with it) and
// pops it up. A row is its label, expanding, and its key hint in the
// secondary text colour, 34 px high; a divider is 16 px. A chosen row runs
// once the menu has closed, and only while the anchor still exists.
Gtk::Menu* popUpRowsMenu(Gtk::Widget& anchor, const char* key, const std::vector<MenuRow>& rows,
                         const MenuPlace& place);

}  // namespace tandrel
